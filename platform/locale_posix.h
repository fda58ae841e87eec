// The character set a person's terminal speaks, from the locale: the
// programs convert their Japanese arguments from it and show the memo in it.
// Asked only when a converter is needed (an argument beyond ASCII, a
// terminal): an ASCII run into a file or pipe never loads the locale.
#pragma once

namespace platform {

// "UTF-8" or "EUC-JP-MS", named as iconv knows them, when the locale's set is
// one of those, and "UTF-8" where no locale was chosen (the C or POSIX
// locale without LC_ALL); nullptr for any other (LC_ALL=C, a Shift_JIS
// locale), where nothing is converted.
const char* converted_character_set();

}  // namespace platform
