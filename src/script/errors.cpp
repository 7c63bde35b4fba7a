#include "script/errors.h"

#include <array>
#include <utility>

namespace {

// The misspelt "unrecoginzable" is the text users of the language know.
constexpr std::array<std::pair<ScriptError, const char*>, 28> kTexts{{
    {ScriptError::CannotFind, "Cannot find script file"},
    {ScriptError::UnableToOpen, "Unable to open script file"},
    {ScriptError::Unrecognizable, "<Script error - Unrecognizable command>"},
    {ScriptError::BadCharacter, "<Script error - unrecoginzable character>"},
    {ScriptError::EchoFormat, "<Script error ECHO - invalid format>"},
    {ScriptError::OutFormat, "<Script error OUT - invalid format>"},
    {ScriptError::OutIncomplete, "<Script error OUT - Incomplete Account Information>"},
    {ScriptError::WaitFormat, "<Script error WAIT - invalid format>"},
    {ScriptError::InTimedOut, "<Script error IN - timed out on input>"},
    {ScriptError::InFormat, "<Script Error IN statement - invalid format>"},
    {ScriptError::InstringFull, "<INSTRING variable is FULL>"},
    {ScriptError::DialNoNumber, "<Script error DIAL - No network phone number>"},
    {ScriptError::BadBaud, "<Invalid Baud Rate>"},
    {ScriptError::BadDataLength, "<Invalid Data length>"},
    {ScriptError::BadStopBits, "<Invalid stop bit size>"},
    {ScriptError::BadParity, "<Invalid parity>"},
    {ScriptError::BadOnOff, "<Invalid data>"},
    {ScriptError::BadComport, "<Invalid Comport>"},
    {ScriptError::GotoFormat, "<Error goto - invalid format>"},
    {ScriptError::IfFormat, "<Script error IF statement - invalid format>"},
    {ScriptError::Terminated, "<Terminated by User>"},
    {ScriptError::UntilFormat, "<Script error UNTIL - invalid format>"},
    {ScriptError::SendFormat, "<Script error SEND - invalid format>"},
    {ScriptError::ReceiveFormat, "<Script error RECEIVE - invalid format>"},
    {ScriptError::UnknownProtocol, "<Script error - Unknown transfer protocol>"},
    {ScriptError::NoSendFile, "<Script error SEND - Cannot find file>"},
    {ScriptError::TransferFailed, "<Script error - Transfer failed>"},
    {ScriptError::ExitFormat, "<Script error EXIT - invalid format>"},
}};

}  // namespace

// The result points to a string literal, so callers may keep it for the whole run and must not
// free it.
const char* script_error_text(ScriptError e) {
    for (const auto& [id, text] : kTexts)
        if (id == e) return text;
    // Reached only by an id without a row. An empty text rather than null matters because the
    // engine builds a std::string from the result.
    return "";
}
