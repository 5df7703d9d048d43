#pragma once
// CountedRegistration: a registration body that runs once per process under
// counted guards. Every guard raises the count on construction and the one
// that finds it at 0 runs the body; every destruction lowers it and removes
// nothing. Start-up and exit run on one thread, so the count is plain.
//
// The object is constant-initialised (declare it constinit), so a guard in
// another translation unit may use it before this unit's dynamic
// initialisation.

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

// The guard of a registration, over its enter and leave functions.
template <void (*Enter)(), void (*Leave)()>
struct RegistrationGuard {
  RegistrationGuard() { Enter(); }
  ~RegistrationGuard() { Leave(); }
  RegistrationGuard(const RegistrationGuard&) = delete;
  RegistrationGuard& operator=(const RegistrationGuard&) = delete;
};
