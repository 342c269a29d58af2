// How one request of a download ended, as the pause before the next request
// and the download's stop rule see it.
#pragma once

#include <curl/curl.h>

enum class RequestEnd : int {
    None,      // no request has ended yet
    Progress,  // the task completed, or its range went on until our own time limit
    Short,     // the answer ended before what it announced or was asked for
    Failed,    // no usable answer: an error status, no connection, nothing stored
};

struct RequestFacts {
    CURLcode code = CURLE_OK;
    long status = 0;         // of the final response; 0 without one
    bool complete = false;   // the task holds its last byte
    bool gotBytes = false;   // the request stored bytes
    bool wholeFile = false;  // a whole-file stream starts over, so only a complete one counts
};

RequestEnd endOfRequest(const RequestFacts& facts);
