// SPDX-License-Identifier: MIT
// merrow-attr: prints one attribute of an IIO device, trigger or channel, or
// writes a value into it and prints what the file then holds.
//
// Built on libmerrow's public API alone. Errors are one line on stderr that
// names the file, with the library's message.
#include "attr/Access.hpp"
#include "attr/Options.hpp"
#include "ls/Escape.hpp"

#include <exception>
#include <iostream>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    const merrowattr::ParsedArguments parsed =
        merrowattr::parseArguments(std::vector<std::string>(argv + 1, argv + argc));
    if (parsed.help) {
        std::cout << merrowattr::usageText;
        return std::cout.flush() ? 0 : 1;
    }
    if (!parsed.usageError.empty()) {
        std::cerr << "merrow-attr: " << merrowls::escapeControls(parsed.usageError)
                  << "\nTry 'merrow-attr --help' for more information.\n";
        return 2;
    }
    try {
        const std::string value = merrowattr::access(parsed.options.root, parsed.options.words);
        std::cout << value << '\n';
    } catch (const std::exception& error) {
        std::cerr << "merrow-attr: " << merrowls::escapeControls(error.what()) << '\n';
        return 1;
    }
    if (!std::cout.flush()) {
        std::cerr << "merrow-attr: cannot write to standard output\n";
        return 1;
    }
    return 0;
}
