#pragma once
// CutPair: the record of one torn stream. out() is the stream that leaves the
// cut and carries the guessed values to the downstream unit (the "bis"
// stream, from "source"); in() is the stream that enters the cut and carries
// the values computed upstream (it ends at "sink"). Neither is owned.

class Stream;

class CutPair {
 public:
  CutPair(Stream* out, Stream* in) : out_(out), in_(in) {}

  Stream* out() const { return out_; }
  Stream* in() const { return in_; }

 private:
  Stream* out_;
  Stream* in_;
};
