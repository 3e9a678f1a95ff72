// A second process for tests of files shared between processes. Reads
// commands from standard input, one a line, and answers each with "ok" or
// "error N" (N the Windows error number):
//   open PATH ACCESS SHARE     ACCESS: r or rw; SHARE: none, denywrite, exclusive
//   create PATH SHARE          creates (or truncates) read-write
//   lock OFFSET LENGTH         offsets in decimal or 0x hexadecimal
//   unlock OFFSET LENGTH
//   close
// The process ends at the end of its input, keeping its locks until then.
#include "platform/osfile.h"

#include <iostream>
#include <sstream>
#include <string>

namespace {
OsFile::Share shareOf(const std::string& s)
{
    if (s == "exclusive")
        return OsFile::Exclusive;
    if (s == "denywrite")
        return OsFile::DenyWrite;
    return OsFile::DenyNone;
}

std::string answer(bool ok, const OsFile& f)
{
    return ok ? "ok" : "error " + std::to_string(f.lastError());
}
} // namespace

int main()
{
    OsFile file;
    std::string line;
    while (std::getline(std::cin, line)) {
        std::istringstream in(line);
        std::string cmd;
        in >> cmd;
        std::string reply = "error 87";
        if (cmd == "open") {
            std::string path, access, share;
            in >> path >> access >> share;
            reply = answer(file.open(path, access == "rw" ? OsFile::ReadWrite : OsFile::ReadOnly, shareOf(share),
                                     OsFile::OpenExisting),
                           file);
        } else if (cmd == "create") {
            std::string path, share;
            in >> path >> share;
            reply = answer(file.open(path, OsFile::ReadWrite, shareOf(share), OsFile::CreateAlways), file);
        } else if (cmd == "lock" || cmd == "unlock") {
            std::string off, len;
            in >> off >> len;
            const uint64_t o = std::stoull(off, nullptr, 0), l = std::stoull(len, nullptr, 0);
            reply = answer(cmd == "lock" ? file.lock(o, l) : file.unlock(o, l), file);
        } else if (cmd == "close") {
            file.close();
            reply = "ok";
        }
        std::cout << reply << std::endl;
    }
    return 0;
}
