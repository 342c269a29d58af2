// The configuration service: asking it, and reading its answer.
#include <easylogging++.h>
#include <tinyxml2.h>

#include <algorithm>
#include <string>
#include <vector>

#include "config/configure.h"
#include "config/record_fields.h"
#include "config/trace_file.h"

namespace {

using config::detail::RecordField;

struct AnswerValue {
    const RecordField* field;
    const char* text;
};

// The root's children that name a key, in document order, with their text.
std::vector<AnswerValue> answerValues(const tinyxml2::XMLElement& root) {
    const auto fields = config::detail::answerFields();
    std::vector<AnswerValue> values;
    for (const auto* element = root.FirstChildElement(); element != nullptr;
         element = element->NextSiblingElement()) {
        const std::string_view name = element->Name();
        const auto field = std::find_if(fields.begin(), fields.end(),
                                        [name](const RecordField& f) { return f.name == name; });
        if (field == fields.end()) continue;
        const char* text = element->GetText();
        values.push_back({&*field, text != nullptr ? text : ""});
    }
    return values;
}

// The decoded text the record would take for key: its last occurrence wins.
std::string lastValue(const std::vector<AnswerValue>& values, std::string_view key) {
    const auto found = std::find_if(values.rbegin(), values.rend(),
                                    [key](const AnswerValue& v) { return v.field->name == key; });
    return found == values.rend() ? std::string() : found->field->decode(found->text);
}

}  // namespace

int CConfigure::GetDownloaderInfo() {
    config::detail::TraceFile trace(m_traceFolder);
    trace.write("GetDownloaderInfo...");
    const char* answer = nullptr;
    const int result =
        m_client ? m_client->QueryDownloader(&answer, Downloader_id, Language_id, Site_id) : -1;
    trace.write("GetDownloaderInfo return " + std::to_string(result));
    serverAnswer = result == 0 ? answer : nullptr;
    return 1;
}

int CConfigure::LoadFromXml() {
    state = ConfigState::Empty;
    if (serverAnswer == nullptr) return 0;
    tinyxml2::XMLDocument document(true, tinyxml2::PRESERVE_WHITESPACE);
    if (document.Parse(serverAnswer) != tinyxml2::XML_SUCCESS) return 0;
    const tinyxml2::XMLElement* root = document.RootElement();
    if (root == nullptr) return 0;

    const std::vector<AnswerValue> values = answerValues(*root);
    // Well-formed XML is not yet a configuration: a portal's XHTML page
    // parses too. Taken as one it would name files after nothing.
    if (!config::namesAProduct(lastValue(values, "Software_name"),
                               lastValue(values, "Download_url"))) {
        LOG(INFO) << " Configure answer without Software_name or Download_url, not taken";
        return 0;
    }
    // Fields the answer leaves out keep what the record held before.
    for (const AnswerValue& value : values) {
        config::detail::assignField(*this, *value.field, value.text,
                                    config::detail::NoNumber::KeepField);
    }
    state = ConfigState::Loaded;
    source = ConfigSource::Xml;
    config::detail::appendDownloadUrls(*this);
    return 1;
}
