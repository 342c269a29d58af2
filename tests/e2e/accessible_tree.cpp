/*
 * Reads and operates another application's user interface over AT-SPI, as a screen reader would.
 * ScreenReader connects libatspi once per process, and its methods then look the application up by
 * process id each time they are called. From there one path copies the whole tree into plain
 * AccessibleNode values, which can be searched and printed without the bus, while the other finds
 * a single live object to act on, edit or read. Errors of single calls are dropped along the way
 * and show up as empty strings, missing values or false.
 */
#include "e2e/accessible_tree.h"

#include <atspi/atspi.h>

#include <memory>
#include <sstream>

namespace e2e {

namespace {

// A sanitized Setup answers slowly while it works.
constexpr int kCallLimitMs = 10000;
constexpr int kStartupLimitMs = 30000;
// Far deeper than any window of Setup: a loop in the tree ends here.
constexpr int kDepthLimit = 40;
// Bounds takeInNews(), so that a bus which keeps sending events cannot hold a test there.
constexpr int kPendingLimit = 10000;

// Objects and interfaces come from libatspi with a reference the caller owns; this gives it back.
// A unique_ptr does not call its deleter for null, so a missing interface needs no care.
struct Unref {
    void operator()(gpointer object) const { g_object_unref(object); }
};
using Object = std::unique_ptr<AtspiAccessible, Unref>;
template <typename T>
using Interface = std::unique_ptr<T, Unref>;

// Collects a call's error, which the tree reading drops: an object that
// went away reads as empty.
class CallError {
  public:
    ~CallError() {
        if (m_error) g_error_free(m_error);
    }
    // Lets a call be written with &error as for a plain GError pointer. GLib expects the pointer
    // to be null when a call begins, so each call gets a CallError of its own rather than sharing
    // one.
    GError** operator&() { return &m_error; }
    bool failed() const { return m_error != nullptr; }

  private:
    GError* m_error = nullptr;
};

// Takes over a string that libatspi allocated: copies it and frees the original. Null, as after a
// failed call, becomes an empty string.
std::string taken(gchar* text) {
    std::string result = text ? text : "";
    g_free(text);
    return result;
}

// Lets libatspi take in what the bus told it (applications that came and went).
void takeInNews() {
    // FALSE means not to block: the loop ends as soon as no event is pending.
    for (int i = 0; i < kPendingLimit && g_main_context_iteration(nullptr, FALSE); ++i) {
    }
}

std::string roleOf(AtspiAccessible* object) {
    CallError error;
    const AtspiRole role = atspi_accessible_get_role(object, &error);
    // After an error the role is empty, so such an object matches no query that names a role.
    return error.failed() ? std::string() : taken(atspi_role_get_name(role));
}

std::set<std::string> statesOf(AtspiAccessible* object) {
    std::set<std::string> names;
    Interface<AtspiStateSet> set(atspi_accessible_get_state_set(object));
    if (!set) return names;
    GArray* states = atspi_state_set_get_states(set.get());
    auto* kinds = static_cast<GEnumClass*>(g_type_class_ref(atspi_state_type_get_type()));
    for (guint i = 0; states && i < states->len; ++i) {
        // The array holds bare enum numbers; the nick is the readable form, such as "showing" for
        // ATSPI_STATE_SHOWING. The set copies it, so the enum class can be released afterwards.
        if (const GEnumValue* kind = g_enum_get_value(kinds, g_array_index(states, gint, i)))
            names.insert(kind->value_nick);
    }
    g_type_class_unref(kinds);
    if (states) g_array_free(states, TRUE);
    return names;
}

std::optional<double> valueOf(AtspiAccessible* object) {
    Interface<AtspiValue> value(atspi_accessible_get_value_iface(object));
    if (!value) return std::nullopt;
    CallError error;
    const double current = atspi_value_get_current_value(value.get(), &error);
    // A failed read is told apart from a true value of 0, so a progress bar that cannot be read
    // does not look like one at its start.
    if (error.failed()) return std::nullopt;
    return current;
}

std::optional<std::string> editableTextOf(AtspiAccessible* object) {
    Interface<AtspiEditableText> editable(atspi_accessible_get_editable_text_iface(object));
    Interface<AtspiText> text(atspi_accessible_get_text_iface(object));
    // Both interfaces are needed: one marks the text as editable, the other reads it. A plain
    // label has text but cannot be edited, and so gives nothing here rather than its words.
    if (!editable || !text) return std::nullopt;
    CallError countError;
    const gint count = atspi_text_get_character_count(text.get(), &countError);
    if (countError.failed()) return std::nullopt;
    CallError error;
    return taken(atspi_text_get_text(text.get(), 0, count, &error));
}

std::vector<std::string> actionsOf(AtspiAccessible* object) {
    std::vector<std::string> names;
    Interface<AtspiAction> action(atspi_accessible_get_action_iface(object));
    if (!action) return names;
    CallError error;
    const gint count = atspi_action_get_n_actions(action.get(), &error);
    for (gint i = 0; i < count; ++i) {
        CallError nameError;
        // A name that cannot be read is kept as an empty entry, so that positions in the list
        // still agree with the action indexes of libatspi.
        names.push_back(taken(atspi_action_get_name(action.get(), i, &nameError)));
    }
    return names;
}

std::vector<std::string> labelsOf(AtspiAccessible* object) {
    std::vector<std::string> names;
    CallError error;
    GArray* relations = atspi_accessible_get_relation_set(object, &error);
    if (!relations) return names;
    for (guint i = 0; i < relations->len; ++i) {
        AtspiRelation* relation = g_array_index(relations, AtspiRelation*, i);
        // Other kinds of relation are passed over, but they are released below all the same.
        if (atspi_relation_get_relation_type(relation) == ATSPI_RELATION_LABELLED_BY) {
            for (gint t = 0; t < atspi_relation_get_n_targets(relation); ++t) {
                const Object label(atspi_relation_get_target(relation, t));
                CallError nameError;
                if (label) names.push_back(taken(atspi_accessible_get_name(label.get(), &nameError)));
            }
        }
        g_object_unref(relation);
    }
    // Frees only the array's storage, which is why each relation was released in the loop.
    g_array_free(relations, TRUE);
    return names;
}

std::vector<Object> childrenOf(AtspiAccessible* object) {
    std::vector<Object> children;
    CallError error;
    const gint count = atspi_accessible_get_child_count(object, &error);
    for (gint i = 0; i < count; ++i) {
        CallError childError;
        // A child that went away between the count and this call is left out, so positions in the
        // result may differ from the indexes on the bus.
        if (AtspiAccessible* child = atspi_accessible_get_child_at_index(object, i, &childError))
            children.emplace_back(child);
    }
    return children;
}

// Each node takes several calls over the bus, so the result is not one instant: an application
// that is busy may change between the first node and the last.
AccessibleNode read(AtspiAccessible* object, int depth) {
    AccessibleNode node;
    CallError nameError;
    CallError descriptionError;
    node.role = roleOf(object);
    node.name = taken(atspi_accessible_get_name(object, &nameError));
    node.description = taken(atspi_accessible_get_description(object, &descriptionError));
    node.states = statesOf(object);
    node.value = valueOf(object);
    node.text = editableTextOf(object);
    node.actions = actionsOf(object);
    node.labelledBy = labelsOf(object);
    // The root has depth 0, so a node at depth 40 is still read but its children are not.
    if (depth < kDepthLimit) {
        for (const Object& child : childrenOf(object)) node.children.push_back(read(child.get(), depth + 1));
    }
    return node;
}

// The application of process pid, read afresh from the bus on every call.
Object applicationOf(pid_t pid) {
    // Has to come before the desktop is asked, or an application that has just joined might not be
    // among its children yet.
    takeInNews();
    Object desktop(atspi_get_desktop(0));
    if (!desktop) return nullptr;
    for (Object& application : childrenOf(desktop.get())) {
        CallError error;
        if (atspi_accessible_get_process_id(application.get(), &error) != static_cast<guint>(pid))
            continue;
        // The tree changes while the test looks; what libatspi kept would be old.
        atspi_accessible_set_cache_mask(application.get(), ATSPI_CACHE_NONE);
        // The mask only governs what is kept from now on; what was kept before has to be dropped
        // separately.
        atspi_accessible_clear_cache(application.get());
        // Moves the reference out of the list, which then destroys a null entry and releases the
        // other applications.
        return std::move(application);
    }
    return nullptr;
}

bool matches(AtspiAccessible* object, const AccessibleQuery& query, bool shownOnly) {
    // Each test costs a call over the bus, so the role comes first and weeds out most objects;
    // name and states are asked for only when the answer still depends on them.
    if (roleOf(object) != query.role) return false;
    CallError error;
    if (!query.name.empty() && taken(atspi_accessible_get_name(object, &error)) != query.name)
        return false;
    return !shownOnly || statesOf(object).contains("showing");
}

Object findIn(AtspiAccessible* object, const AccessibleQuery& query, bool shownOnly, int depth) {
    // The caller only lends the object and will release its own reference, so the result takes
    // another. Parents are tested before their children, and children in order.
    if (matches(object, query, shownOnly)) return Object(g_object_ref(object));
    if (depth >= kDepthLimit) return nullptr;
    for (const Object& child : childrenOf(object)) {
        if (Object found = findIn(child.get(), query, shownOnly, depth + 1)) return found;
    }
    return nullptr;
}

Object find(pid_t pid, const AccessibleQuery& query) {
    const Object application = applicationOf(pid);
    if (!application) return nullptr;
    // Two full passes: if a hidden page and the visible one both have a button of the same name,
    // the visible one wins even when it comes later in the tree. The second pass accepts whatever
    // matches first.
    if (Object shown = findIn(application.get(), query, true, 0)) return shown;
    return findIn(application.get(), query, false, 0);
}

}  // namespace

// The pointer leads into this tree, so it holds only as long as the tree exists and its children
// are not changed. The search goes depth first, a node before its children.
const AccessibleNode* AccessibleNode::find(const std::string& wantedRole,
                                           const std::string& wantedName) const {
    if (role == wantedRole && (wantedName.empty() || name == wantedName)) return this;
    for (const AccessibleNode& child : children) {
        if (const AccessibleNode* found = child.find(wantedRole, wantedName)) return found;
    }
    return nullptr;
}

// Gives pointers into this tree in the order in which outline() would print them, but includes
// objects that are not shown.
std::vector<const AccessibleNode*> AccessibleNode::all(const std::string& wantedRole) const {
    std::vector<const AccessibleNode*> found;
    if (role == wantedRole) found.push_back(this);
    for (const AccessibleNode& child : children) {
        const auto below = child.all(wantedRole);
        found.insert(found.end(), below.begin(), below.end());
    }
    return found;
}

std::string outline(const AccessibleNode& node, int depth) {
    // What is not shown would bury the rest: every licence in every language.
    constexpr std::size_t kNameShown = 80;
    std::ostringstream line;
    // Two spaces a level. A name of 100 bytes is cut to its first 80, followed by dots; the cut
    // counts bytes, not letters.
    line << std::string(static_cast<std::size_t>(depth) * 2, ' ') << node.role << " \""
         << node.name.substr(0, kNameShown) << (node.name.size() > kNameShown ? "...\"" : "\"");
    if (!node.description.empty()) line << " (" << node.description << ")";
    if (node.value) line << " value " << *node.value;
    if (node.text) line << " text \"" << *node.text << "\"";
    for (const std::string& label : node.labelledBy) line << " labelled by \"" << label << "\"";
    line << " [";
    for (const std::string& state : node.states) line << ' ' << state;
    line << " ]\n";
    std::string text = line.str();
    std::size_t hidden = 0;
    for (const AccessibleNode& child : node.children) {
        // Only children are tested, so the node passed in is printed even when it is not shown
        // itself. A hidden child is counted as one, whatever lies below it.
        if (child.is("showing"))
            text += outline(child, depth + 1);
        else
            ++hidden;
    }
    if (hidden > 0) {
        text += std::string(static_cast<std::size_t>(depth + 1) * 2, ' ') + "(" +
                std::to_string(hidden) + " not shown)\n";
    }
    return text;
}

ScreenReader::ScreenReader(const std::string& address) {
    // libatspi reads its bus from the environment once, when it starts; the
    // address given wins over any desktop the test runs in.
    static const bool connected = [&address] {
        // Must be set before atspi_init(). As the initializer of a static it runs for the first
        // reader only; later readers take over its result, and their address has no effect.
        g_setenv("AT_SPI_BUS_ADDRESS", address.c_str(), TRUE);
        const int started = atspi_init();
        atspi_set_timeout(kCallLimitMs, kStartupLimitMs);
        // atspi_init() gives 0 when it starts and 1 when it was already started; both count as
        // connected.
        return started == 0 || started == 1;
    }();
    m_connected = connected;
}

std::optional<AccessibleNode> ScreenReader::application(pid_t pid) const {
    if (!m_connected) return std::nullopt;
    const Object application = applicationOf(pid);
    if (!application) return std::nullopt;
    return read(application.get(), 0);
}

bool ScreenReader::act(pid_t pid, const AccessibleQuery& object, const std::string& action) const {
    if (!m_connected) return false;
    // Searches the live application, not a tree read earlier, so the object is looked up as it is
    // at this moment.
    const Object found = find(pid, object);
    if (!found) return false;
    Interface<AtspiAction> actions(atspi_accessible_get_action_iface(found.get()));
    if (!actions) return false;
    CallError error;
    const gint count = atspi_action_get_n_actions(actions.get(), &error);
    for (gint i = 0; i < count; ++i) {
        CallError nameError;
        // The first action of that name is the one done. When none has it, the loop runs out and
        // the result is false, the same as for an object that was not found.
        if (taken(atspi_action_get_name(actions.get(), i, &nameError)) != action) continue;
        CallError doError;
        return atspi_action_do_action(actions.get(), i, &doError) && !doError.failed();
    }
    return false;
}

bool ScreenReader::setText(pid_t pid, const AccessibleQuery& object, const std::string& text) const {
    if (!m_connected) return false;
    const Object found = find(pid, object);
    if (!found) return false;
    Interface<AtspiEditableText> editable(atspi_accessible_get_editable_text_iface(found.get()));
    // If the object found cannot be edited the call fails; no further match is looked for.
    if (!editable) return false;
    CallError error;
    return atspi_editable_text_set_text_contents(editable.get(), text.c_str(), &error) &&
           !error.failed();
}

std::optional<double> ScreenReader::value(pid_t pid, const AccessibleQuery& object) const {
    if (!m_connected) return std::nullopt;
    const Object found = find(pid, object);
    // Reads just this one object instead of the whole tree, which keeps repeated reading of a
    // moving progress bar cheap. Nothing comes back both when the object is not found and when it
    // has no value.
    return found ? valueOf(found.get()) : std::nullopt;
}

}  // namespace e2e
