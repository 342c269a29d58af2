// What a screen reader meets of an application over AT-SPI: its windows and
// controls as a tree of roles, names, states and values, and the actions it
// can do on them.
#pragma once

#include <sys/types.h>

#include <optional>
#include <set>
#include <string>
#include <vector>

namespace e2e {

// One object of the tree as it was read; names as AT-SPI gives them
// ("push button", "check box"; states "checked", "showing").
struct AccessibleNode {
    std::string role;
    std::string name;
    std::string description;
    std::set<std::string> states;
    std::optional<double> value;  // for objects with a value (progress bars)
    std::optional<std::string> text;  // for text one can edit
    std::vector<std::string> actions;
    // The names of the objects that label this one (a text beside a box).
    std::vector<std::string> labelledBy;
    std::vector<AccessibleNode> children;

    bool is(const std::string& state) const { return states.contains(state); }
    // The first object of the subtree, itself included, with the role and,
    // unless empty, the name.
    const AccessibleNode* find(const std::string& role, const std::string& name = {}) const;
    // Every object of the subtree with the role.
    std::vector<const AccessibleNode*> all(const std::string& role) const;
};

// The tree, one object a line, for failure messages; of the children only
// those shown.
std::string outline(const AccessibleNode& node, int depth = 0);

// Which object of an application's tree: the first one with the role and,
// unless empty, the name; one that is shown before one that is not.
struct AccessibleQuery {
    std::string role;
    std::string name;
};

class ScreenReader {
  public:
    // Connects to the accessibility bus at address. A process meets one
    // accessibility bus: the first reader chooses it.
    explicit ScreenReader(const std::string& address);

    bool connected() const { return m_connected; }

    // The application of process pid as it is now, its windows its children;
    // nothing when it has not joined the bus.
    std::optional<AccessibleNode> application(pid_t pid) const;

    // Does the action (as the object names it, "Press") on the object.
    bool act(pid_t pid, const AccessibleQuery& object, const std::string& action) const;
    // Replaces the text of an object one can edit.
    bool setText(pid_t pid, const AccessibleQuery& object, const std::string& text) const;
    // The value of the object, read as a reader reads it while it changes.
    std::optional<double> value(pid_t pid, const AccessibleQuery& object) const;

  private:
    bool m_connected = false;
};

}  // namespace e2e
