// The configuration service: asking it, and reading its answer.
#include <tinyxml2.h>

#include <string>

#include "config/configure.h"
#include "config/record_fields.h"
#include "config/trace_file.h"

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

    // Fields the answer leaves out keep what the record held before.
    const auto fields = config::detail::answerFields();
    for (const auto* element = root->FirstChildElement(); element != nullptr;
         element = element->NextSiblingElement()) {
        const std::string_view name = element->Name();
        for (const auto& field : fields) {
            if (field.name != name) continue;
            const char* text = element->GetText();
            config::detail::assignField(*this, field, text != nullptr ? text : "",
                                        config::detail::NoNumber::KeepField);
            break;
        }
    }
    state = ConfigState::Loaded;
    source = ConfigSource::Xml;
    config::detail::appendDownloadUrls(*this);
    return 1;
}
