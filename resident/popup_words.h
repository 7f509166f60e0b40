// The pop-up's synonym put to work over the program: replaced into its
// text after the pop-down, or copied to the clipboard. These fill the
// Console's replaceWord and copyWord, with the relay as context.
#pragma once

#include <string_view>

void ReplaceWordAfterPopDown(void* relay, std::string_view word, int right, std::string_view synonym);
void CopyWordNow(void* relay, std::string_view word, std::string_view synonym);
