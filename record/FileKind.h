#pragma once

#include <string>
#include <system_error>

// What a path turned out to be when a regular file was wanted. The files a user hands in
// and the record are read and written only as regular files: a FIFO would hang the reader,
// a device would feed it without end, and a folder has no bytes to give.
namespace record {

enum class FileKind { Folder = 1, Fifo, Device, Socket, Other };

// "a FIFO, not a regular file"
std::string NotRegularText(FileKind kind);

// For std::system_error: a reader refuses such a file as any other it cannot read, and its
// message() is NotRegularText.
std::error_code NotRegularCode(FileKind kind);

}  // namespace record
