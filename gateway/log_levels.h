#pragma once
// The level texts of the system's log lines, in one place. Nothing filters by level; the
// texts are what people and tools search the daily files for, so they never change.

// The library's and the console's ordinary lines.
constexpr const char* kLogInfo = "VEMTORA_LOG_INFO";
constexpr const char* kLogError = "VEMTORA_LOG_ERROR";
// Trace lines around the host's calls and the windows.
constexpr const char* kLogDebug = "Debug";
// The console's trace lines after the library has answered.
constexpr const char* kLogConsoleDebug = "VEMTORA_Debug_Console";

// The labelled lines some operations add to their reply check (OperationTexts): the check
// object, its sign string, and the local MAC. Each spelling is the one its operations have
// always written.
constexpr const char* kLogSignContentBuild = "VEMTORA_sign_content_build";
constexpr const char* kLogToBeVerify = "VEMTORA_toBeVerify";
constexpr const char* kLogSignContentBuildBare = "sign_content_build";
constexpr const char* kLogToBeVerifyBare = "toBeVerify";
constexpr const char* kLogLocalSign = "VEMTORA LOCAL_SIGN";
constexpr const char* kLogLocalSignJoined = "VEMTORA_LOCAL_SIGN";

// The assistant's lines, and the sign-string line of its service calls.
constexpr const char* kLogAssistInfo = "ASSIST_LOG_INFO";
constexpr const char* kLogAssistError = "ASSIST_LOG_ERROR";
constexpr const char* kLogAssistSignString = "ASSIST_LOG_INFO toStyledString";
