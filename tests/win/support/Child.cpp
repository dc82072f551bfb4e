/*
 * Starts a child process with redirected standard streams, waits for its end and collects its exit
 * status and output. Streams that go to files are read back after the child has ended, while a
 * pipe is drained on a second thread as the child runs. The child gets its ends by inheritance, so
 * the ends this process keeps are made non-inheritable. Failures to start or to end in time are
 * reported to the running test.
 */
#include "Child.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "UniqueHandle.h"

namespace wintest {

namespace {

using nxr4::UniqueHandle;

// A result equal to the buffer's size means the path was cut, so the buffer doubles (260, 520,
// 1040) until it fits. A failed call gives 0 and so an empty path.
std::wstring Self() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (n < path.size()) {
      path.resize(n);
      return path;
    }
    path.resize(path.size() * 2);
  }
}

SECURITY_ATTRIBUTES Inheritable() {
  return {sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
}

// A file in the temporary folder for one of the child's streams; gone with the object.
class Capture {
 public:
  // GetTempFileNameW, given 0, picks a free name and creates the file, hence CREATE_ALWAYS to open
  // it again.
  Capture() {
    wchar_t dir[MAX_PATH + 1] = {};
    wchar_t name[MAX_PATH + 1] = {};
    ::GetTempPathW(MAX_PATH, dir);
    ::GetTempFileNameW(dir, L"ctl", 0, name);
    path_ = name;
    SECURITY_ATTRIBUTES sa = Inheritable();
    handle_.Reset(::CreateFileW(name, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &sa,
                                CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  }
  // The handle goes first: it was opened without delete sharing, which would keep the file from
  // being removed. The error code keeps the destructor from throwing.
  ~Capture() {
    handle_.Reset();
    std::error_code ec;
    std::filesystem::remove(path_, ec);
  }
  Capture(const Capture&) = delete;
  Capture& operator=(const Capture&) = delete;

  HANDLE Handle() const { return handle_.Get(); }
  // Closes this side's handle for good, so call it only once the child has been started and has
  // ended.
  std::string Text() {
    handle_.Reset();
    std::ifstream in(path_, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }

 private:
  std::filesystem::path path_;
  UniqueHandle handle_;
};

}  // namespace

// A pipe whose last writer has closed makes ReadFile fail, a file at its end gives 0 bytes; both
// end the loop.
std::string ReadAll(HANDLE from) {
  std::string text;
  char chunk[4096];
  DWORD n = 0;
  while (::ReadFile(from, chunk, sizeof chunk, &n, nullptr) && n > 0) text.append(chunk, n);
  return text;
}

ChildOutcome RunChild(const std::wstring& arguments, const ChildOptions& options) {
  const bool bare = options.output == Output::Given || options.output == Output::None;
  SECURITY_ATTRIBUTES sa = Inheritable();
  HANDLE inRead = nullptr;
  HANDLE inWrite = nullptr;
  EXPECT_TRUE(::CreatePipe(&inRead, &inWrite, &sa, 0));
  const UniqueHandle stdinRead(inRead);
  const UniqueHandle stdinWrite(inWrite);  // kept until the child has ended
  ::SetHandleInformation(stdinWrite.Get(), HANDLE_FLAG_INHERIT, 0);

  Capture out;
  Capture err;
  UniqueHandle pipeRead;
  UniqueHandle childOut;  // what the child gets instead of a file
  if (options.output == Output::Pipe) {
    HANDLE read = nullptr;
    HANDLE write = nullptr;
    EXPECT_TRUE(::CreatePipe(&read, &write, &sa, 0));
    pipeRead.Reset(read);
    childOut.Reset(write);
    ::SetHandleInformation(pipeRead.Get(), HANDLE_FLAG_INHERIT, 0);
  } else if (options.output == Output::Nul) {
    childOut.Reset(::CreateFileW(L"NUL", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &sa,
                                 OPEN_EXISTING, 0, nullptr));
  } else if (options.output == Output::Console) {
    childOut.Reset(::CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE, &sa, OPEN_EXISTING, 0,
                                 nullptr));
    EXPECT_TRUE(childOut.Valid()) << "no console";
  }

  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = bare ? nullptr : stdinRead.Get();
  startup.hStdOutput = bare ? options.given : childOut.Valid() ? childOut.Get() : out.Handle();
  startup.hStdError = bare                                ? nullptr
                      : options.output == Output::Console ? childOut.Get()
                                                          : err.Handle();
  const std::wstring program = options.program.empty() ? Self() : options.program;
  // CreateProcessW may write into the command line, so it needs a buffer of its own. The quotes
  // keep a program path with spaces in one piece.
  std::wstring line = L"\"" + program + L"\" " + arguments;
  // No handle of the test's goes to a child that is given none.
  const BOOL inherit = startup.hStdOutput != nullptr;
  PROCESS_INFORMATION process{};
  if (!::CreateProcessW(nullptr, line.data(), nullptr, nullptr, inherit, options.flags, nullptr,
                        nullptr, &startup, &process)) {
    ADD_FAILURE() << "CreateProcessW: error " << ::GetLastError();
    return {};
  }
  const UniqueHandle child(process.hProcess);
  const UniqueHandle thread(process.hThread);
  // Ours closed: the pipe ends when the child's copy does.
  childOut.Reset();

  ChildOutcome outcome;
  std::jthread drain;
  // Drained before the wait: a child blocked on a full pipe would never end.
  if (pipeRead.Valid()) drain = std::jthread([&] { outcome.out = ReadAll(pipeRead.Get()); });
  if (options.whileRunning) options.whileRunning(process);
  // The 30 s count from the callback's return, not from the start.
  outcome.ended = ::WaitForSingleObject(child.Get(), 30000) == WAIT_OBJECT_0;
  if (!outcome.ended) {
    ADD_FAILURE() << "the child did not end within 30 s";
    ::TerminateProcess(child.Get(), 99);
    ::WaitForSingleObject(child.Get(), INFINITE);
  }
  ::GetExitCodeProcess(child.Get(), &outcome.status);
  // Joined before the outcome is returned, since the thread writes into it.
  if (drain.joinable()) drain.join();
  if (!pipeRead.Valid() && options.output == Output::File) outcome.out = out.Text();
  // With Pipe and Nul, standard error still went to its file.
  if (options.output != Output::Console && !bare) outcome.err = err.Text();
  return outcome;
}

}  // namespace wintest
