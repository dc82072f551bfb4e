/*
 * Carries a FileKind inside a std::error_code, whose category turns the number back into the text
 * users see.
 */
#include "FileKind.h"

namespace record {

namespace {

class NotRegularCategory : public std::error_category {
 public:
  const char* name() const noexcept override { return "nxr4-file-kind"; }
  std::string message(int code) const override {
    return NotRegularText(static_cast<FileKind>(code));
  }
};

}  // namespace

std::string NotRegularText(FileKind kind) {
  // Stays as it is for Other and for a number that is no FileKind.
  const char* what = "something other";
  switch (kind) {
    case FileKind::Folder:
      what = "a folder";
      break;
    case FileKind::Fifo:
      what = "a FIFO (named pipe)";
      break;
    case FileKind::Device:
      what = "a device";
      break;
    case FileKind::Socket:
      what = "a socket";
      break;
    case FileKind::Other:
      break;
  }
  return std::string(what) + ", not a regular file";
}

std::error_code NotRegularCode(FileKind kind) {
  // An error_code keeps a pointer to its category and compares categories by address, so one
  // static instance serves every code.
  static const NotRegularCategory category;
  return {static_cast<int>(kind), category};
}

}  // namespace record
