#pragma once
// The messages between the UI process and the shell's web-process extension.
//
// Page → UI, "shell:invoke", parameters "(sbsayssts)":
//   command, body is bytes, JSON body text, byte body, frame address,
//   frame origin (as the engine reports it), frame id, document key.
//   The reply "shell:reply" carries "(bs)": ok, JSON answer or error text.
// UI → page, "shell:event", parameters "(sts)":
//   document key, page handler id, the event object as JSON text.
//   The reply "shell:event-ack" carries "(b)": false when the document is gone.

namespace shell::ipc {

inline constexpr const char* kInvoke = "shell:invoke";
inline constexpr const char* kInvokeFormat = "(sbsayssts)";
inline constexpr const char* kReply = "shell:reply";
inline constexpr const char* kReplyFormat = "(bs)";
inline constexpr const char* kEvent = "shell:event";
inline constexpr const char* kEventFormat = "(sts)";
inline constexpr const char* kEventAck = "shell:event-ack";
inline constexpr const char* kEventAckFormat = "(b)";

}  // namespace shell::ipc
