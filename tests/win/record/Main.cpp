// The tests, or with --append-child one of the processes that record at once (see
// RecordFileTest.cpp).
#include <windows.h>

#include <gtest/gtest.h>
#include <shellapi.h>

#include <memory>
#include <string>

#include "AppendRecords.h"
#include "UniqueHandle.h"
#include "Utf16.h"

namespace {

// --append-child FILE TAG COUNT EVENT: waits for the event, then appends.
int AppendChild(wchar_t** args) {
  const nxr4::UniqueHandle go(::OpenEventW(SYNCHRONIZE, FALSE, args[3]));
  if (!go.Valid() || ::WaitForSingleObject(go.Get(), 60000) != WAIT_OBJECT_0) return 3;
  return AppendRecords(args[0], nxr4::Narrow(args[1]), std::stoi(args[2]));
}

}  // namespace

int main(int argc, char** argv) {
  // The narrow arguments are in the ANSI code page: the child's file name is taken wide.
  int wideCount = 0;
  const std::unique_ptr<wchar_t*, decltype(&::LocalFree)> wide(
      ::CommandLineToArgvW(::GetCommandLineW(), &wideCount), &::LocalFree);
  if (wideCount == 6 && std::wstring(wide.get()[1]) == L"--append-child")
    return AppendChild(wide.get() + 2);
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
