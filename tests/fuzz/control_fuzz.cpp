// Any bytes as a message on the relay's control socket, either way: the
// request and reply readers must take only well-formed messages, read them
// the way they are written, and never crash or read outside the message.
//
// Input layout: one byte choosing the reader, then the message.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "resident/resident_socket.h"
#include "synorama/messages.h"

namespace {

// The broken invariant goes to standard error before the crash.
[[noreturn]] void Fail(const char* condition, int line) {
  std::fprintf(stderr, "%s:%d: %s\n", __FILE__, line, condition);
  std::abort();
}
#define CHECK(condition) ((condition) ? void() : Fail(#condition, __LINE__))

// The request as the start side writes it.
std::string RequestText(const ControlRequest& request) {
  std::string identification(kIdentification);
  switch (request.verb) {
    case ControlVerb::kFind:
      return "FIND " + identification;
    case ControlVerb::kDisarm:
      return "DISARM " + identification;
    case ControlVerb::kArm:
      return "ARM " + identification + "\n" + std::to_string(request.hotKey) + "\n" + request.options;
    case ControlVerb::kType:
      return "TYPE " + identification + "\n" + request.keys;
  }
  return {};
}

void CheckRequest(std::string_view message) {
  ControlRequest request;
  if (!ParseControlRequest(message, kIdentification, request)) return;
  CHECK(message.substr(0, message.find('\n')).ends_with(kIdentification));
  if (request.verb != ControlVerb::kArm) CHECK(message == RequestText(request));
  ControlRequest again;
  CHECK(ParseControlRequest(RequestText(request), kIdentification, again));
  CHECK(again.verb == request.verb && again.hotKey == request.hotKey && again.options == request.options &&
        again.keys == request.keys);
  if (request.verb == ControlVerb::kType) CHECK(!request.keys.empty());
}

void CheckReply(std::string_view message) {
  ResidentAnswer answer;
  if (!ParseControlReply(message, kIdentification, answer)) return;
  CHECK(answer.pid > 0);
  CHECK(answer.status == "ARMED" || answer.status == "DISARMED" || answer.status == "DONE");
  std::string text = answer.status + " " + std::to_string(answer.pid) + " " + std::string(kIdentification);
  // Leading zeros in the process id are the only other spelling taken.
  if (message.find(" 0") == answer.status.size()) return;
  CHECK(message == text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  std::string_view message(reinterpret_cast<const char*>(data + 1), size - 1);
  if (data[0] & 1) CheckReply(message);
  else CheckRequest(message);
  return 0;
}
