#pragma once
#include <string>
#include <vector>

namespace Flow {

class Attributes;
class INode;

// Base of the object systems: makes the object nodes of one "type" of "Object" element.
class System {
public:
    explicit System(const std::string& name) : name_(name) {}
    virtual ~System() {}
    System(const System&) = delete;
    System& operator=(const System&) = delete;

    // Makes a node from the element's attributes into `*out`; false when the system makes none.
    virtual bool createNode(Attributes& attributes, INode** out) {
        (void)attributes;
        (void)out;
        return false;
    }
    virtual void report() {}

    const std::string& GetName() const { return name_; }

protected:
    std::string name_;
};

// The registry of object systems, looked up by type name.
class Factory {
public:
    explicit Factory(const std::string& name) : name_(name) {}
    // Releases the list only; the systems belong to whoever installed them.
    virtual ~Factory() {}
    Factory(const Factory&) = delete;
    Factory& operator=(const Factory&) = delete;

    void install(System* system) { systemList_.push_back(system); }
    // The first installed system named exactly `name`.
    bool find(const std::string& name, System** out) const;

protected:
    std::string name_;
    std::vector<System*> systemList_;
};

}  // namespace Flow
