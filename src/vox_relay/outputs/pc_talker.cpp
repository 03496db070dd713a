/*
 * Calls the PC Talker library by function name through call_lib. Text becomes code page 932 bytes
 * before PCTKPRead, whose settings declare a byte string and two C ints.
 */
#include "vox_relay/outputs/pc_talker.hpp"

#include "unicode/code_page_932.hpp"

namespace vox_relay::outputs {

const Settings& PCTalker::class_settings() {
    static const Settings settings = [] {
        Settings s;
        s.name = "PC Talker";
        s.lib32 = "pctkusr.dll";
        s.lib64 = "pctkusr64.dll";
        s.cdll = true;
        s.argtypes = {
            {"PCTKPRead",
             {nativegate::ArgType::ByteString, nativegate::ArgType::CInt,
              nativegate::ArgType::CInt}},
        };
        return s;
    }();
    return settings;
}

PCTalker::PCTalker() : Output(class_settings()) {}

std::optional<bool> PCTalker::speak(const std::string& text, bool interrupt) {
    if (interrupt) silence();
    // The bytes, then 0 and 1, fill the three declared argument types in order.
    call_lib("PCTKPRead", {nativegate::Bytes{unicode::utf8_to_cp932(text)}, 0, 1});
    return std::nullopt;
}

void PCTalker::silence() { call_lib("PCTKVReset"); }

bool PCTalker::is_active() { return call_lib("PCTKStatus") != 0; }

}  // namespace vox_relay::outputs
