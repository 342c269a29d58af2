#include <easylogging++.h>
#include <fcntl.h>
#include <tinyxml2.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <string_view>

#include "download/download_task_manager.h"

namespace {

using tinyxml2::XMLDocument;
using tinyxml2::XMLElement;

// Written only for a server that ignores ranges; older readers skip it.
constexpr const char* kIgnoresRanges = "IgnoresRanges";
// The package the bytes belong to, each written only when known; older
// readers skip them, and a file without them names no package.
constexpr const char* kAnnouncedMd5 = "AnnouncedMd5";
constexpr const char* kAnnouncedSize = "AnnouncedSize";
constexpr const char* kETag = "ETag";
constexpr const char* kLastModified = "LastModified";
// mkstemp's pattern: the file name, a dot and six letters or digits.
constexpr const char* kTemporarySuffix = ".XXXXXX";

template <typename T>
void addChild(XMLDocument& doc, XMLElement& parent, const char* name, const T& value) {
    XMLElement* child = doc.NewElement(name);
    child->SetText(value);
    parent.InsertEndChild(child);
}

// A state is saved as its number.
std::int32_t stateNumber(TaskState state) {
    return static_cast<std::int32_t>(state);
}

void addTaskElement(XMLDocument& doc, XMLElement& root, const TaskSnapshot& task) {
    XMLElement* element = doc.NewElement("Task");
    root.InsertEndChild(element);
    addChild(doc, *element, "StartPos", task.StartPos);
    addChild(doc, *element, "EndPos", task.EndPos);
    addChild(doc, *element, "DownloadedPos", task.DownloadedPos);
    addChild(doc, *element, "RemotePath", task.RemotePath.c_str());
    addChild(doc, *element, "LocalPath", task.LocalPath.c_str());
    addChild(doc, *element, "TaskStatus", stateNumber(task.TaskStatus));
    addChild(doc, *element, "TaskId", task.TaskId);
    addChild(doc, *element, "RequestTimes", task.RequestTimes);
}

void addIdentity(XMLDocument& doc, XMLElement& root, const PackageIdentity& identity) {
    const auto addText = [&](const char* name, const std::string& text) {
        if (!text.empty()) addChild(doc, root, name, text.c_str());
    };
    addText(kAnnouncedMd5, identity.announced.md5);
    if (identity.announced.size > 0) addChild(doc, root, kAnnouncedSize, identity.announced.size);
    addText(kETag, identity.validators.etag);
    addText(kLastModified, identity.validators.lastModified);
}

bool writeAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written <= 0) return false;
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

// The rename is only durable once the folder entry is on the disk too.
void syncFolder(const std::filesystem::path& folder) {
    const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

// Writes text to a new file beside path, then renames it over path, so a
// crash leaves either the old file or the new one, never a mixture.
bool replaceFile(const std::string& path, const char* text, std::size_t size) {
    std::string temporary = path + kTemporarySuffix;
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0) return false;
    const bool written = writeAll(fd, text, size) && ::fsync(fd) == 0;
    const bool closed = ::close(fd) == 0;
    if (!written || !closed || std::rename(temporary.c_str(), path.c_str()) != 0) {
        std::remove(temporary.c_str());
        return false;
    }
    syncFolder(std::filesystem::path(path).parent_path());
    return true;
}

// The element's text as a number; 0 when it is missing, malformed or out of range.
template <typename T>
T numberOf(const XMLElement& element) {
    const char* text = element.GetText();
    if (text == nullptr) return 0;
    const std::string_view view(text);
    T value = 0;
    const auto [end, error] = std::from_chars(view.data(), view.data() + view.size(), value);
    return error == std::errc() && end == view.data() + view.size() ? value : 0;
}

std::string textOf(const XMLElement& element) {
    const char* text = element.GetText();
    return text == nullptr ? std::string() : std::string(text);
}

void readIdentityField(PackageIdentity& identity, const XMLElement& field) {
    const std::string_view name = field.Name();
    if (name == kAnnouncedMd5) identity.announced.md5 = textOf(field);
    if (name == kAnnouncedSize) identity.announced.size = numberOf<std::int64_t>(field);
    if (name == kETag) identity.validators.etag = textOf(field);
    if (name == kLastModified) identity.validators.lastModified = textOf(field);
}

void readTaskField(DownloadTask& task, const XMLElement& field) {
    const std::string_view name = field.Name();
    if (name == "StartPos") task.StartPos = numberOf<std::int64_t>(field);
    if (name == "EndPos") task.EndPos = numberOf<std::int64_t>(field);
    if (name == "DownloadedPos") task.DownloadedPos = numberOf<std::int64_t>(field);
    if (name == "RemotePath") task.RemotePath = textOf(field);
    if (name == "LocalPath") task.LocalPath = textOf(field);
    // Any number is kept here; taskFits refuses the unknown ones.
    if (name == "TaskStatus")
        task.TaskStatus = static_cast<TaskState>(numberOf<std::int32_t>(field));
    if (name == "TaskId") task.TaskId = numberOf<std::int32_t>(field);
}

std::unique_ptr<DownloadTask> readTask(const XMLElement& element) {
    auto task = std::make_unique<DownloadTask>();
    for (const XMLElement* field = element.FirstChildElement(); field != nullptr;
         field = field->NextSiblingElement()) {
        readTaskField(*task, *field);
    }
    return task;
}

// The end of the bytes a task says are in the file: up to DownloadedPos, and
// past EndPos once a segment is complete.
std::int64_t bytesClaimed(const DownloadTask& task) {
    const std::int64_t downloaded = task.DownloadedPos;
    if (downloaded <= task.StartPos) return 0;
    return downloaded == task.EndPos ? downloaded + 1 : downloaded;
}

// A task a resumed run may continue: where its number puts it, right after
// the previous one, and with its next byte inside the segment.
bool taskFits(const DownloadTask& task, std::int64_t cursor) {
    const std::int64_t downloaded = task.DownloadedPos;
    const TaskState status = task.TaskStatus;
    return task.TaskId >= 1 && task.StartPos == (std::int64_t{task.TaskId} - 1) * kSegmentSize &&
           task.StartPos == cursor && task.EndPos >= task.StartPos &&
           task.EndPos <= kMaxContentLength && downloaded >= task.StartPos &&
           downloaded <= task.EndPos && status >= TaskState::New && status <= TaskState::Assigned &&
           (status != TaskState::Finished || downloaded == task.EndPos);
}

}  // namespace

bool CDownloadTaskManager::saveTasks(const std::vector<TaskSnapshot>& tasks) const {
    XMLDocument doc;
    XMLElement* root = doc.NewElement("TaskInfo");
    doc.InsertEndChild(root);
    addChild(doc, *root, "TasksCount", TasksCount);
    addChild(doc, *root, "ContentLength", ContentLength);
    addChild(doc, *root, "DownloadTime", DownloadTime);
    if (m_singleStream) addChild(doc, *root, kIgnoresRanges, 1);
    addIdentity(doc, *root, {m_environment.announced, m_validators});
    for (const auto& task : tasks) addTaskElement(doc, *root, task);
    tinyxml2::XMLPrinter printer(nullptr, false);
    doc.Print(&printer);
    // CStrSize counts the terminating zero.
    const bool saved = replaceFile(m_resumeFilePath, printer.CStr(),
                                   static_cast<std::size_t>(printer.CStrSize() - 1));
    if (!saved) LOG(INFO) << " Save taskinfo failed: " << m_resumeFilePath;
    return saved;
}

void CDownloadTaskManager::readTasks() {
    XMLDocument doc;
    if (doc.LoadFile(m_resumeFilePath.c_str()) != tinyxml2::XML_SUCCESS) return;
    const XMLElement* root = doc.RootElement();
    if (root == nullptr) return;
    for (const XMLElement* child = root->FirstChildElement(); child != nullptr;
         child = child->NextSiblingElement()) {
        const std::string_view name = child->Name();
        if (name == "TasksCount") TasksCount = numberOf<std::int32_t>(*child);
        if (name == "ContentLength") ContentLength = numberOf<std::int64_t>(*child);
        if (name == "DownloadTime") DownloadTime = numberOf<std::int64_t>(*child);
        if (name == kIgnoresRanges) m_singleStream = numberOf<std::int32_t>(*child) == 1;
        if (name == "Task") addTask(readTask(*child));
        readIdentityField(m_recorded, *child);
    }
    takeFromTheFirstSegment();
}

errorcode CDownloadTaskManager::checkTasks() {
    int code = 0;
    const std::int64_t probedLength = getContentLength(code);
    if (m_notThePackage) return errorcode::NotThePackage;
    const auto& tasks = allTasks();
    if (tasks.empty() || static_cast<std::size_t>(TasksCount) != tasks.size()) {
        return errorcode::TaskFileInvalid;
    }
    std::int64_t cursor = 0;
    for (const auto& task : tasks) {
        if (!taskFits(*task, cursor)) return errorcode::TaskFileInvalid;
        cursor = task->EndPos + 1;
    }
    if (cursor - 1 != ContentLength || ContentLength > kMaxContentLength)
        return errorcode::TaskFileInvalid;
    if (probedLength > 0 && probedLength != ContentLength) {
        LOG(INFO) << " Package length changed on the server: " << ContentLength << " -> "
                  << probedLength;
        return errorcode::TaskFileInvalid;
    }
    if (const auto change =
            packageChange(m_recorded, m_environment.announced, answerOfTheTasksServer())) {
        LOG(INFO) << " Resume file is of another package (" << *change
                  << "), the download starts over";
        return errorcode::PackageChanged;
    }
    return backedByDisk() ? errorcode::Success : errorcode::TaskFileInvalid;
}

const ServerValidators* CDownloadTaskManager::answerOfTheTasksServer() const {
    // Tasks keep the address they were made for; another address's
    // validators say nothing of the file there.
    const bool sameAddress =
        !allTasks().empty() && allTasks().front()->RemotePath == m_downloadAddress;
    return m_answered && sameAddress ? &*m_answered : nullptr;
}

bool CDownloadTaskManager::backedByDisk() const {
    std::int64_t claimed = 0;
    for (const auto& task : allTasks()) claimed = std::max(claimed, bytesClaimed(*task));
    std::error_code error;
    const auto size = std::filesystem::file_size(m_localPath, error);
    const std::int64_t onDisk = error ? 0 : static_cast<std::int64_t>(size);
    if (onDisk < std::min(claimed, ContentLength)) {
        LOG(INFO) << " Package file holds " << onDisk << " bytes, the resume file claims "
                  << claimed;
        return false;
    }
    return true;
}

void CDownloadTaskManager::dropDownloadOfAnotherPackage() const {
    std::error_code ignored;
    std::filesystem::remove(m_resumeFilePath, ignored);
    // Cut in place: the download may hold the file open already.
    std::filesystem::resize_file(m_localPath, 0, ignored);
}

void CDownloadTaskManager::removeLeftoverTemporaries() const {
    const std::filesystem::path resumeFile(m_resumeFilePath);
    const std::string prefix = resumeFile.filename().string() + ".";
    const std::size_t length = prefix.size() + std::string_view(kTemporarySuffix).size() - 1;
    std::error_code error;
    const auto folder = resumeFile.parent_path().empty() ? "." : resumeFile.parent_path();
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        const std::string name = entry.path().filename().string();
        const bool temporary =
            name.size() == length && name.starts_with(prefix) &&
            std::all_of(name.begin() + static_cast<std::ptrdiff_t>(prefix.size()), name.end(),
                        [](unsigned char c) { return std::isalnum(c) != 0; });
        // unlink removes a link itself, never what it points to.
        if (temporary) ::unlink(entry.path().c_str());
    }
}
