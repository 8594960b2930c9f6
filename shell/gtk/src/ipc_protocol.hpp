#pragma once
// The messages between the UI process and the shell's web-process extension.
//
// Page → UI, "shell:invoke", parameters "(sbayssts)":
//   command, body is bytes, the body (the arguments' JSON text as UTF-8, or
//   the raw bytes), frame address, frame origin (as the engine reports it),
//   frame id, document key. The JSON text travels as bytes, not as a
//   string, so that a megabyte of it is neither copied nor checked on the
//   way: the UI process's JSON reader takes only well-formed UTF-8.
//   The reply "shell:reply" carries "(bs)": ok, JSON answer or error text.
// UI → page, "shell:event", parameters "(sts)":
//   document key, page handler id, the event object as JSON text.
//   The reply "shell:event-ack" carries "(b)": false when the document is gone.

namespace shell::ipc {

inline constexpr const char* kInvoke = "shell:invoke";
inline constexpr const char* kInvokeFormat = "(sbayssts)";
inline constexpr const char* kReply = "shell:reply";
inline constexpr const char* kReplyFormat = "(bs)";
inline constexpr const char* kEvent = "shell:event";
inline constexpr const char* kEventFormat = "(sts)";
inline constexpr const char* kEventAck = "shell:event-ack";
inline constexpr const char* kEventAckFormat = "(b)";

}  // namespace shell::ipc
