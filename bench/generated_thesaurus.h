// A large thesaurus for benchmarks when the default one is not built:
// `count` four-letter words of eight synonyms each, plus `words` with two.
#pragma once

#include <string>
#include <vector>

std::string GeneratedThesaurus(int count, const std::vector<std::string>& words);
