#pragma once
// Flash player kit stand-in, inside: display objects as the objects a movie's code and the program name. Each
// holds its children by depth with an index of their names, and a table of its own (its variables and the members
// its code set); a clip's properties are an enumeration, never a name compared at each read or write. The code
// in ClipObjects.cpp.
#include <cstring>
#include <set>

#include "FlashKit/GFxPlayerImpl.h"

namespace GFxKitInternal {

struct DisplayObject;

// A clip's properties: the first 22 in the order of the format's property indices (GetProperty, SetProperty),
// then _parent, which has none.
enum ClipProperty : UByte {
    kPropX,
    kPropY,
    kPropXScale,
    kPropYScale,
    kPropCurrentFrame,
    kPropTotalFrames,
    kPropAlpha,
    kPropVisible,
    kPropWidth,
    kPropHeight,
    kPropRotation,
    kPropTarget,
    kPropFramesLoaded,
    kPropName,
    kPropDropTarget,
    kPropUrl,
    kPropHighQuality,
    kPropFocusRect,
    kPropSoundBufTime,
    kPropQuality,
    kPropXMouse,
    kPropYMouse,
    kPropParent,
    kNoProperty = 0xFF,
};
// The property a name names ("_X" is _x before SWF 7: names as the movie's version compares them), kNoProperty for
// any other name.
ClipProperty PropertyOf(const char* name, UPInt bytes, NameCase names);
inline ClipProperty PropertyOf(const GString& name, NameCase names) { return PropertyOf(name.data(), name.size(), names); }
// The property's name as the code writes it ("_x").
const char* PropertyName(ClipProperty p);

// The children of a display object: by depth, in the order they are drawn, and by name, so that a name finds its
// child without a walk of them all (of two that share a name, the one at the lowest depth, as a player finds it).
// What changes the list goes through its own calls, which keep the index; the depths' map is read as a map (its
// values are not written through an iterator).
class ChildList {
public:
    using Map = KMap<SInt32, DisplayObject*>;
    using iterator = Map::iterator;
    using const_iterator = Map::const_iterator;

    // Names compared as the movie's version compares them; set while the list is empty.
    void SetNames(NameCase names);

    iterator begin() { return byDepth_.begin(); }
    iterator end() { return byDepth_.end(); }
    const_iterator begin() const { return byDepth_.begin(); }
    const_iterator end() const { return byDepth_.end(); }
    Map::const_reverse_iterator rbegin() const { return byDepth_.rbegin(); }
    Map::const_reverse_iterator rend() const { return byDepth_.rend(); }
    iterator find(SInt32 depth) { return byDepth_.find(depth); }
    const_iterator find(SInt32 depth) const { return byDepth_.find(depth); }
    iterator lower_bound(SInt32 depth) { return byDepth_.lower_bound(depth); }
    UPInt size() const { return byDepth_.size(); }
    bool empty() const { return byDepth_.empty(); }

    // The child of that name at the lowest depth, or null.
    DisplayObject* Named(const GString& name) const;
    DisplayObject* Named(const char* name, UPInt bytes) const;

    // Puts the object at its depth (DisplayObject::depth); the one there before (or null) is taken off the list and
    // given to the caller with the list's reference.
    DisplayObject* Put(DisplayObject* obj);
    // Puts the object at its depth, which holds none, `hint` the place it goes before; the place after it.
    iterator Insert(iterator hint, DisplayObject* obj);
    // Takes the child off the list (the caller takes the list's reference); the place after it.
    iterator Erase(iterator at);
    // The child's name changed to `name` (the child is on the list).
    void Rename(DisplayObject* child, const GString& name);
    void Swap(ChildList& other);

private:
    // A child's name (its characters where its name lies) and depth.
    struct Key {
        const char* name;
        UPInt size;
        SInt32 depth;
        DisplayObject* obj;
    };
    struct KeyOrder {
        NameCase names = kExactNames;
        bool operator()(const Key& a, const Key& b) const {
            int c;
            if (names == kExactNames) {
                c = std::memcmp(a.name, b.name, a.size < b.size ? a.size : b.size);
                if (c == 0) c = a.size < b.size ? -1 : a.size > b.size ? 1 : 0;
            } else {
                c = CompareNames(a.name, a.size, b.name, b.size, names);
            }
            return c != 0 ? c < 0 : a.depth < b.depth;
        }
    };
    using Index = std::set<Key, KeyOrder, GHeapAllocator<Key>>;
    void AddName(DisplayObject* obj);
    void DropName(DisplayObject* obj);

    Map byDepth_;
    Index byName_;
};

}  // namespace GFxKitInternal
