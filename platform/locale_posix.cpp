#include "platform/locale_posix.h"

#include <clocale>
#include <cstdlib>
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

// Where no locale was chosen (nothing set, or LANG or LC_CTYPE set to C or
// POSIX, as under ssh without SendEnv, in cron or a bare container) the
// terminal still speaks UTF-8. Only LC_ALL=C asks for the bytes as they are.
bool no_locale_chosen() {
    const char* all = std::getenv("LC_ALL");
    if (all != nullptr && *all != '\0') return false;
    const char* name = std::setlocale(LC_CTYPE, nullptr);
    return name != nullptr && (std::strcmp(name, "C") == 0 || std::strcmp(name, "POSIX") == 0);
}

const char* look_up() {
    // Without this call a program stays in the C locale, whatever the environment says.
    if (std::setlocale(LC_CTYPE, "") == nullptr) return nullptr;
    if (no_locale_chosen()) return "UTF-8";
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
