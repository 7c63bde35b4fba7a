// Every text the script interpreter reports, from one table.
#pragma once

enum class ScriptError {
    CannotFind,        // the box before UnableToOpen
    UnableToOpen,
    Unrecognizable,
    BadCharacter,
    EchoFormat,
    OutFormat,
    OutIncomplete,
    WaitFormat,
    InTimedOut,
    InFormat,
    InstringFull,
    DialNoNumber,
    BadBaud,
    BadDataLength,
    BadStopBits,
    BadParity,
    BadOnOff,
    BadComport,
    GotoFormat,
    IfFormat,
    Terminated,
    UntilFormat,
    SendFormat,
    ReceiveFormat,
    UnknownProtocol,
    NoSendFile,
    TransferFailed,
    ExitFormat,
};

const char* script_error_text(ScriptError e);

// What the status area shows while a script runs and when it has ended.
inline constexpr const char* kScriptRunning = "Running script";
inline constexpr const char* kScriptDone = "Script done";
inline constexpr const char* kScriptFailed = "Script failed";
inline constexpr const char* kScriptStopped = "Script stopped";
// What PAUSE shows.
inline constexpr const char* kScriptPausing = "Pausing:  Strike any key when ready....";
