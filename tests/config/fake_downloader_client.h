// A statistics client whose downloader queries return scripted answers, so
// that the record's reading of them can be checked without a service.
#pragma once

#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "weblog/iweblog.h"

struct DownloaderQuery {
    int downloaderId, languageId, siteId;
    bool operator==(const DownloaderQuery&) const = default;
};

class FakeDownloaderClient : public IWebLog {
  public:
    // Each query takes the next answer; nothing (or no answer left) fails.
    void script(std::vector<std::optional<std::string>> answers) {
        m_answers.assign(answers.begin(), answers.end());
    }
    const std::vector<DownloaderQuery>& queries() const { return m_queries; }

    int QueryDownloader(const char** answerOut, int downloaderId, int languageId,
                        int siteId) override {
        m_queries.push_back({downloaderId, languageId, siteId});
        m_answer.clear();
        if (m_answers.empty()) return -1;
        const std::optional<std::string> next = std::move(m_answers.front());
        m_answers.pop_front();
        if (!next) return -1;
        m_answer = *next;
        *answerOut = m_answer.c_str();
        return 0;
    }

    int AddUserLog(int, int, const char*, int, int, int, const char*, int, int) override {
        return -1;
    }
    int GetUserIdentity(const char**, const char**) override { return 0; }
    int QueryTools(const char**, int, int) override { return -1; }
    int ReportLog(int, const char*, const char*, const char*) override { return -1; }
    int SendEvent(const char*, const char*, const char*, const char*, const char*, const char*,
                  const char*) override {
        return -1;
    }

  private:
    std::deque<std::optional<std::string>> m_answers;
    std::string m_answer;
    std::vector<DownloaderQuery> m_queries;
};
