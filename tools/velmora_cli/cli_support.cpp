#include "tools/velmora_cli/cli_support.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <iostream>

int failWith(const std::string& message)
{
    std::cerr << "velmora-cli: " << message << "\n";
    return 1;
}

std::string fileEnding(const std::string& name)
{
    std::string ending = name.size() >= 4 ? name.substr(name.size() - 4) : name;
    std::transform(ending.begin(), ending.end(), ending.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return ending;
}

bool parseInteger(const std::string& text, int& value)
{
    if (text.empty())
        return false;
    char* end = nullptr;
    const long parsed = std::strtol(text.c_str(), &end, 10);
    if (*end != 0 || parsed < -1000000 || parsed > 1000000)
        return false;
    value = static_cast<int>(parsed);
    return true;
}
