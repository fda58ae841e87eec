#include "platform/locale_posix.h"

#include <clocale>
#include <cstring>
#include <langinfo.h>

namespace platform {

namespace {

// nl_langinfo's names for the two sets: glibc's and the BSDs' spellings.
// EUC-JP goes through glibc's EUC-JP-MS, which holds Microsoft's forms
// (－ ‖ ¢ £ ¬, the NEC and IBM rows): plain EUC-JP refuses 2,160 of the
// code page's characters and gives 〜 its JIS X 0212 form.
constexpr struct {
    const char* codeset;
    const char* iconv_name;
} converted_sets[] = {{"UTF-8", "UTF-8"}, {"utf8", "UTF-8"}, {"EUC-JP", "EUC-JP-MS"}, {"eucJP", "EUC-JP-MS"}};

const char* look_up() {
    // Without this call a program stays in the C locale, whatever the environment says.
    if (std::setlocale(LC_CTYPE, "") == nullptr) return nullptr;
    const char* codeset = nl_langinfo(CODESET);
    for (const auto& set : converted_sets)
        if (codeset != nullptr && std::strcmp(codeset, set.codeset) == 0) return set.iconv_name;
    return nullptr;
}

}  // namespace

const char* converted_character_set() {
    static const char* const set = look_up();
    return set;
}

}  // namespace platform
