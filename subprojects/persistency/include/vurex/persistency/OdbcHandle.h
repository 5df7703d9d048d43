#pragma once
// RAII owners of ODBC handles.
//
// OdbcHandle frees its handle exactly once: explicitly through free(), whose
// result the caller may examine, or else in the destructor. A connection
// handle that is connected is disconnected before it is freed.

#include <sql.h>
#include <sqlext.h>

#include <utility>

class OdbcHandle {
 public:
  explicit OdbcHandle(SQLSMALLINT type) : type_(type) {}
  ~OdbcHandle() { free(); }
  OdbcHandle(const OdbcHandle&) = delete;
  OdbcHandle& operator=(const OdbcHandle&) = delete;
  OdbcHandle(OdbcHandle&& other) noexcept
      : type_(other.type_), handle_(std::exchange(other.handle_, nullptr)),
        connected_(std::exchange(other.connected_, false)) {}
  // Releases what this one owned, then takes over `other`'s handle.
  OdbcHandle& operator=(OdbcHandle&& other) noexcept {
    if (this == &other) return *this;
    free();
    type_ = other.type_;
    handle_ = std::exchange(other.handle_, nullptr);
    connected_ = std::exchange(other.connected_, false);
    return *this;
  }

  // Allocates the handle from `input` (SQL_NULL_HANDLE for an environment).
  SQLRETURN allocate(SQLHANDLE input) { return SQLAllocHandle(type_, input, &handle_); }

  SQLHANDLE get() const { return handle_; }
  SQLSMALLINT type() const { return type_; }
  bool allocated() const { return handle_ != nullptr; }

  // Connection handles only: records that the handle is connected, so that
  // releasing it disconnects first.
  void setConnected(bool connected) { connected_ = connected; }
  bool connected() const { return connected_; }

  // Disconnects a connected connection handle; the handle stays allocated.
  SQLRETURN disconnect() {
    if (!connected_) return SQL_SUCCESS;
    connected_ = false;
    return SQLDisconnect(handle_);
  }

  // Releases the handle (disconnecting first when connected); afterwards the
  // handle is gone whatever the result, so it is never released twice.
  SQLRETURN free() {
    if (handle_ == nullptr) return SQL_SUCCESS;
    disconnect();
    SQLRETURN result = SQLFreeHandle(type_, handle_);
    handle_ = nullptr;
    return result;
  }

 private:
  SQLSMALLINT type_;
  SQLHANDLE handle_ = nullptr;
  bool connected_ = false;
};
