// libcurl set-up shared by the GET and POST paths of the client.
#pragma once

#include <curl/curl.h>

#include <cstddef>

namespace weblog {

// The largest answer body kept; a transfer that sends more fails.
inline constexpr std::size_t kMaxAnswerBytes = 4 << 20;

// curl_easy_init after the one-time global initialisation; null on failure.
CURL* newCurlHandle();

// Limits the handle and its redirects to http and https, trusting the
// system's certificate authorities where the distribution keeps them.
CURLcode limitToTheWeb(CURL* handle);

// A CURLOPT_WRITEFUNCTION that appends every block to the std::string given
// as CURLOPT_WRITEDATA, up to kMaxAnswerBytes in all.
size_t appendToString(char* data, size_t size, size_t count, void* target);

}  // namespace weblog
