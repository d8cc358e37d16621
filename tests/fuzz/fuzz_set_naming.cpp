// Any file name through the set-naming rule and the list filter.

#include <cstddef>
#include <cstdint>
#include <string>

#include "acquisition/set_naming.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string name(reinterpret_cast<const char*>(data), size);
    for (int step : {1, 2}) {
        const std::string member = setMemberPath(name, step);
        // The rule keeps the path's last four characters.
        if (name.size() >= 8 && member.compare(member.size() - 4, 4, name, name.size() - 4, 4) != 0)
            __builtin_trap();
    }
    qualifiesAsSetMember(name);
    setListItems({name, name + ".jpg", name + ".TIF"}, true);
    return 0;
}
