// Whether a Speech Dispatcher listens where libspeechd will connect.
#pragma once

#include "linux_speech/speechd_library.hpp"

namespace linux_speech {

// True when a connection to the address libspeechd takes (SPEECHD_ADDRESS,
// or the user's default socket) is accepted: then libspeechd will not start
// a server of its own (autospawn). The connection is closed at once, before
// a word is said; the server sees a client come and go.
bool server_listens(const SpeechdLibrary& library);

}  // namespace linux_speech
