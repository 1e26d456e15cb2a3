// The option list as the program prints it to redirected output.
#pragma once

namespace solfara::testing {

inline constexpr const char* kOptionList =
    "COMMAND LINE OPTIONS - \r\n"
    " -C  CONFIGURE PROGRAM\r\n"
    " -R  RANDOM PLAY (USED IN BOOTING)\r\n"
    " -L  PLAY ALL FILES IN LIST\r\n";

}  // namespace solfara::testing
