// SPDX-License-Identifier: MIT
#include "support/NamedLocale.hpp"

#include <sys/wait.h>
#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <ftw.h>
#include <vector>

namespace iio::test {

namespace {

// The unicode name of an ASCII character, as locale definitions write it.
std::string ucs(char c)
{
    char text[16];
    // Where char is signed, the inner cast keeps values above 127 from being sign-extended to
    // eight hex digits. A comma gives U002C in angle brackets, seven characters.
    std::snprintf(text, sizeof text, "<U%04X>", static_cast<unsigned>(static_cast<unsigned char>(c)));
    return text;
}

std::string definition(char decimalPoint, char thousandsSep)
{
    std::string text = "comment_char %\nescape_char /\n";
    for (const char* category : {"LC_CTYPE", "LC_COLLATE", "LC_MONETARY", "LC_TIME", "LC_MESSAGES"})
        text += std::string(category) + "\ncopy \"POSIX\"\nEND " + category + "\n";
    for (const char* category : {"LC_IDENTIFICATION", "LC_PAPER", "LC_NAME", "LC_ADDRESS",
                                 "LC_TELEPHONE", "LC_MEASUREMENT"})
        text += std::string(category) + "\ncopy \"i18n\"\nEND " + category + "\n";
    // With a comma as decimal point and a point as separator, grouping 3;3 writes 1234567.5 as
    // 1.234.567,5.
    text += "LC_NUMERIC\ndecimal_point \"" + ucs(decimalPoint) + "\"\nthousands_sep \"" +
            ucs(thousandsSep) + "\"\ngrouping 3;3\nEND LC_NUMERIC\n";
    return text;
}

// Runs localedef; returns its exit status, or -1 when it could not run.
int runLocaledef(const std::string& source, const std::string& output)
{
    const pid_t child = ::fork();
    if (child == 0) {
        // The ASCII character map compiles in milliseconds; names and numbers
        // here are ASCII.
        ::execlp("localedef", "localedef", "--quiet", "-i", source.c_str(), "-f",
                 "ANSI_X3.4-1968", output.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    // A localedef that cannot be started shows up as 127; -1 stands for a failed fork or wait, or
    // a child ended by a signal. The child leaves through _exit because a normal exit would run
    // the static destructors and delete the shared locale directory.
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

int removeEntry(const char* path, const struct stat*, int, struct FTW*)
{
    return ::remove(path);
}

// The one directory of generated locales, LOCPATH while the program runs.
class LocaleDirectory {
public:
    LocaleDirectory()
    {
        std::string pattern = "/tmp/merrow-locale-XXXXXX";
        if (::mkdtemp(pattern.data()) == nullptr)
            return;
        // mkdtemp has replaced the X characters in place. An empty path_ marks failure, both for
        // NamedLocale and for the destructor.
        path_ = pattern;
        ::setenv("LOCPATH", path_.c_str(), 1);
    }
    ~LocaleDirectory()
    {
        // FTW_DEPTH visits the contents before their directory, so remove() finds it empty;
        // FTW_PHYS keeps the walk from following symbolic links.
        if (!path_.empty())
            ::nftw(path_.c_str(), removeEntry, 8, FTW_DEPTH | FTW_PHYS);
    }
    LocaleDirectory(const LocaleDirectory&) = delete;
    LocaleDirectory& operator=(const LocaleDirectory&) = delete;

    const std::string& path() const { return path_; }

private:
    std::string path_;
};

} // namespace

NamedLocale::NamedLocale(const std::string& name, char decimalPoint, char thousandsSep)
    : name_(name)
{
    // Created by the first NamedLocale, shared by later ones and destroyed at program exit.
    static const LocaleDirectory directory;
    if (directory.path().empty()) {
        error_ = "mkdtemp failed";
        return;
    }
    const std::string source = directory.path() + "/" + name_ + ".def";
    // The temporary stream dies at the end of this statement, which flushes and closes the file
    // before localedef reads it.
    std::ofstream(source) << definition(decimalPoint, thousandsSep);
    const int status = runLocaledef(source, directory.path() + "/" + name_);
    if (status != 0)
        error_ = "localedef failed with status " + std::to_string(status) +
                 " (are the locale sources of the locales package installed?)";
}

CLibraryLocale::CLibraryLocale(const std::string& name)
{
    // A null locale only queries. The result is copied because a later setlocale() call may
    // overwrite the string it points to.
    const char* previous = std::setlocale(LC_ALL, nullptr);
    previous_ = previous != nullptr ? previous : "C";
    ok_ = std::setlocale(LC_ALL, name.c_str()) != nullptr;
}

CLibraryLocale::~CLibraryLocale()
{
    std::setlocale(LC_ALL, previous_.c_str());
}

} // namespace iio::test
