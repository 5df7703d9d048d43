#pragma once
// CountedRegistration: a registration body that runs once per process under
// counted guards. Every guard raises the count on construction and the one
// that finds it at 0 runs the body; every destruction lowers it and removes
// nothing. Start-up and exit run on one thread, so the count is plain.
//
// The object is constant-initialised (define it constinit), so a guard in
// another translation unit may use it before this unit's dynamic
// initialisation. A family's header declares its registration `types`
// extern; its unit defines it over the body and holds one guard.

class CountedRegistration {
 public:
  constexpr explicit CountedRegistration(void (*body)()) : body_(body) {}
  CountedRegistration(const CountedRegistration&) = delete;
  CountedRegistration& operator=(const CountedRegistration&) = delete;

  void enter() {
    if (count_++ == 0) body_();
  }
  void leave() { --count_; }
  // The number of guards alive (0 before start-up).
  int count() const { return count_; }

 private:
  void (*body_)();
  int count_ = 0;
};

// A guard of the registration `registration`: enters it on construction,
// leaves it on destruction.
template <CountedRegistration& registration>
struct CountedGuard {
  CountedGuard() { registration.enter(); }
  ~CountedGuard() { registration.leave(); }
  CountedGuard(const CountedGuard&) = delete;
  CountedGuard& operator=(const CountedGuard&) = delete;
};
