#pragma once
// A tree built again after an existing one, with the same parts and options
// at every level.
//
// A node reads its options (a stage count, a stage type, the number of a
// tee's outlets) as it is made: from the settings handed down from the root
// when it is new, from its own stored rows when it is read back. The options
// a case was created with therefore live in the nodes that read them, each
// as an item of the option's tag. While an OriginalOptions exists, every
// node made without a store takes the options it reads through
// Object::retrieveInteger and Object::retrieveString from the node at the
// same place of the original (the same tags from the root down), exactly as
// it would take them from its rows if the original had been stored and read
// back: a node of the original without that item gives the reader's default.
// Nodes at places the original does not have read their settings as usual.
// Nested ones: the innermost counts.

class Object;

class OriginalOptions {
 public:
  explicit OriginalOptions(const Object& original);
  ~OriginalOptions();
  OriginalOptions(const OriginalOptions&) = delete;
  OriginalOptions& operator=(const OriginalOptions&) = delete;

  // The node of the innermost original at the place of `made` (a node being
  // made, linked to its parent), or null: no original, or none there.
  static const Object* nodeAt(const Object& made);

 private:
  const Object& original_;
  OriginalOptions* outer_;
};
