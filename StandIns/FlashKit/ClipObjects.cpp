// Flash kit stand-in: display objects as objects. Each display object owns its table (its variables and the members
// its code or the program set on it) and its children, found by depth and by name; a path the code or the program
// names is resolved to an object a part at a time and is never a key. A display object taken off the stage for good
// is gone: its table is let go of once its unload code has run, and a value that still refers to it finds whatever
// clip stands at the path it had, or nothing. Unnamed instances are named "instance1", "instance2", ... a count per
// view. The program's sends (SetVariable, GetVariable, SetVariableArray, Invoke) and the bound text fields go
// through the same paths.
#include "FlashKit/ClipObjects.h"

#include <cstring>

#include "FlashKit/ActionMachine.h"
#include "FlashKit/FlashKitHost.h"

namespace GFxKitInternal {

void KitMessage(const std::string& line);  // FlashKitHost.cpp
std::string ValueText(const GFxValue& v);  // FlashKitHost.cpp

// ---- Properties ------------------------------------------------------------------------------------------------

namespace {

const char* const kPropertyNamesWithParent[kPropParent + 1] = {
    "_x",          "_y",   "_xscale",      "_yscale",   "_currentframe", "_totalframes", "_alpha",   "_visible",
    "_width",      "_height", "_rotation", "_target",   "_framesloaded", "_name",        "_droptarget", "_url",
    "_highquality", "_focusrect", "_soundbuftime", "_quality", "_xmouse", "_ymouse",     "_parent"};
const UByte kPropertyLengths[kPropParent + 1] = {2, 2, 7, 7, 13, 12, 6, 8, 6, 7, 9, 7, 13, 5, 11, 4, 12, 10, 13, 8, 7, 7, 7};

}  // namespace

const char* PropertyName(ClipProperty p) { return p <= kPropParent ? kPropertyNamesWithParent[p] : ""; }

ClipProperty PropertyOf(const char* name, UPInt bytes, NameCase names) {
    if (bytes < 2 || name[0] != '_') return kNoProperty;
    char folded[16];
    if (names != kExactNames) {
        // A name beyond ASCII may still fold to a property's in SWF 6 (U+0130 is "i"): compared as names are.
        bool ascii = bytes < sizeof folded;
        for (UPInt i = 0; ascii && i < bytes; ++i) ascii = static_cast<unsigned char>(name[i]) < 0x80;
        if (!ascii) {
            for (UByte p = 0; p <= kPropParent; ++p)
                if (CompareNames(name, bytes, kPropertyNamesWithParent[p], kPropertyLengths[p], names) == 0)
                    return ClipProperty(p);
            return kNoProperty;
        }
        for (UPInt i = 0; i < bytes; ++i) folded[i] = name[i] >= 'A' && name[i] <= 'Z' ? char(name[i] + 32) : name[i];
        name = folded;
    }
    // Only the properties of the name's length (seven at most), the letter after the underscore first, then the
    // rest byte by byte.
    struct OfLength {
        UByte count = 0;
        UByte properties[kPropParent + 1] = {};
    };
    static const struct ByLength {
        OfLength lengths[16];
        ByLength() {
            for (UByte p = 0; p <= kPropParent; ++p) {
                OfLength& l = lengths[kPropertyLengths[p]];
                l.properties[l.count++] = p;
            }
        }
    } byLength;
    if (bytes >= 16) return kNoProperty;
    const OfLength& candidates = byLength.lengths[bytes];
    for (UByte k = 0; k < candidates.count; ++k) {
        const UByte p = candidates.properties[k];
        const char* word = kPropertyNamesWithParent[p];
        if (word[1] != name[1]) continue;
        UPInt i = 2;
        while (i < bytes && word[i] == name[i]) ++i;
        if (i == bytes) return ClipProperty(p);
    }
    return kNoProperty;
}

// ---- Children by depth and by name -------------------------------------------------------------------------------

void ChildList::SetNames(NameCase names) { byName_ = Index(KeyOrder{names}); }

DisplayObject* ChildList::Named(const GString& name) const { return Named(name.data(), name.size()); }

DisplayObject* ChildList::Named(const char* name, UPInt bytes) const {
    const Key probe{name, bytes, 0, nullptr};
    auto it = byName_.lower_bound(probe);
    if (it == byName_.end()) return nullptr;
    const KeyOrder& order = byName_.key_comp();
    const int same = order.names == kExactNames
                         ? (it->size == bytes && std::memcmp(it->name, name, bytes) == 0 ? 0 : 1)
                         : CompareNames(it->name, it->size, name, bytes, order.names);
    return same == 0 ? it->obj : nullptr;
}

void ChildList::AddName(DisplayObject* obj) { byName_.insert(Key{obj->name.data(), obj->name.size(), obj->depth, obj}); }

void ChildList::DropName(DisplayObject* obj) {
    auto it = byName_.find(Key{obj->name.data(), obj->name.size(), obj->depth, obj});
    if (it != byName_.end() && it->obj == obj) byName_.erase(it);
}

DisplayObject* ChildList::Put(DisplayObject* obj) {
    DisplayObject*& slot = byDepth_[obj->depth];
    DisplayObject* old = slot;
    if (old) DropName(old);
    slot = obj;
    AddName(obj);
    return old;
}

ChildList::iterator ChildList::Insert(iterator hint, DisplayObject* obj) {
    auto it = byDepth_.emplace_hint(hint, obj->depth, obj);
    AddName(obj);
    return std::next(it);
}

ChildList::iterator ChildList::Erase(iterator at) {
    DropName(at->second);
    return byDepth_.erase(at);
}

void ChildList::Rename(DisplayObject* child, const GString& name) {
    DropName(child);
    child->name = name;
    AddName(child);
}

void ChildList::Swap(ChildList& other) {
    byDepth_.swap(other.byDepth_);
    byName_.swap(other.byName_);
}

// ---- Names, and what goes ------------------------------------------------------------------------------------

DisplayObject::~DisplayObject() {
    for (auto& c : children) {
        c.second->parent = nullptr;
        c.second->Release();
    }
    if (vars) vars->Release();
    if (goneFrom) goneFrom->Release();
    if (image) image->Release();
    delete field;
    if (counted) {
        --counted->alive;
        counted->Release();
    }
}

bool IsBoundField(const DisplayObject* o) {
    return IsTextField(o) && !static_cast<const EditTextChar*>(o->ch)->variableName.empty();
}

void ViewImpl::Name(DisplayObject* obj, const GString& name) {
    const bool byView = name.empty();
    GString given = byView ? "instance" + IndexText(++instances) : name;
    DisplayObject* parent = obj->parent;
    auto at = parent ? parent->children.find(obj->depth) : ChildList::iterator();
    if (parent && at != parent->children.end() && at->second == obj) parent->children.Rename(obj, given);
    else obj->name = given;
    obj->namedByView = byView;
    ++stageChanges;
}

void ViewImpl::Gone(DisplayObject* top) {
    // It and all it holds, each held while the tables and lists go.
    KVector<DisplayObject*> all;
    all.push_back(top);
    top->AddRef();
    for (UPInt i = 0; i < all.size(); ++i)
        for (auto& c : all[i]->children) {
            c.second->AddRef();
            all.push_back(c.second);
        }
    for (DisplayObject* o : all) {
        o->gone = true;
        o->goneFrom = o->parent;
        if (o->goneFrom) o->goneFrom->AddRef();
        o->parent = nullptr;
        // Its table goes with what the code made in cycles through it (a function it holds whose home it is).
        if (ScriptNode* table = o->vars) {
            o->vars = nullptr;
            table->Clear();
            table->Release();
        }
    }
    for (DisplayObject* o : all) {
        ChildList held;
        held.Swap(o->children);
        o->children.SetNames(NameCaseOf(movie.version));
        for (auto& c : held) c.second->Release();
    }
    for (DisplayObject* o : all) o->Release();
    ++stageChanges;
}

void ViewImpl::TakeAway(DisplayObject* obj) {
    Removed(obj);
    Gone(obj);
    obj->Release();
}

DisplayObject* GoneClip(DisplayObject* gone) {
    ViewImpl* view = gone->counted ? gone->counted->view : nullptr;
    if (!view) return nullptr;
    // Its names up to the level it stood under, its own first.
    const GString* names[2 * kMaxNesting + 4];
    UPInt n = 0;
    const DisplayObject* o = gone;
    for (;;) {
        const DisplayObject* up = o->gone ? o->goneFrom : o->parent;
        if (!up) break;
        if (n == sizeof names / sizeof names[0]) return nullptr;
        names[n++] = &o->name;
        o = up;
    }
    UInt32 level = 0;
    DisplayObject* at = o == view->root ? view->root
                        : LevelOf(o->name, &level) ? view->Level(level, false)
                                                   : nullptr;
    while (at && n) at = at->children.Named(*names[--n]);
    return at;
}

// ---- Tables --------------------------------------------------------------------------------------------------

namespace {

// Work the program does in a view's objects (its sends, the fields shown): no entry of the movie's code pays for
// its lookups, even when the program sends from inside a call the code made.
class ProgramWork {
public:
    explicit ProgramWork(ViewImpl& view) : account_(view.script ? view.script->account : nullptr) {
        if (account_) {
            saved_ = account_->running;
            account_->running = nullptr;
        }
    }
    ~ProgramWork() {
        if (account_) account_->running = saved_;
    }
    ProgramWork(const ProgramWork&) = delete;
    ProgramWork& operator=(const ProgramWork&) = delete;

private:
    ScriptAccount* account_;
    Machine* saved_ = nullptr;
};

// A variable of a clip (its table's) or a member of an object (its own, or up its prototypes; a property made with
// addProperty has no value here): the value, or null.
const GFxValue* VariableOf(const GFxValue& owner, const GString& name, UInt32 version) {
    if (DisplayObject* clip = AsClip(owner)) return clip->vars ? clip->vars->Find(name) : nullptr;
    UInt32 depth = 0;
    for (AsObject* o = AsObj(owner); o && depth < kMaxProtoDepth; o = o->proto, ++depth) {
        Member* m = o->FindMember(name);
        if (!m || !SeenBy(m->flags, version)) continue;
        AsObject* accessor = AsObj(m->value);
        return accessor && accessor->kind == AsObject::Accessor ? nullptr : &m->value;
    }
    return nullptr;
}

}  // namespace

ScriptNode* TableOf(ViewImpl& view, DisplayObject* clip, bool make) {
    if (clip->vars || !make || clip->gone) return clip->vars;
    ScriptAccount* account = StateOf(view).account;
    if (!account->Take(sizeof(ScriptNode))) return nullptr;
    ScriptNode* table = new ScriptNode(account);
    table->charged = sizeof(ScriptNode);
    clip->vars = table;
    return table;
}

namespace {

// Puts a member on a clip's table or an object; false when the script memory has no room for it.
bool PutMember(ViewImpl& v, const GFxValue& owner, const GString& name, const GFxValue& value) {
    if (DisplayObject* clip = AsClip(owner)) {
        ScriptNode* table = TableOf(v, clip, true);
        return table && table->Put(name, value);
    }
    AsObject* o = AsObj(owner);
    return o && o->Put(name, value);
}

}  // namespace

// ---- Paths ---------------------------------------------------------------------------------------------------

bool ViewImpl::ReadMember(const GFxValue& owner, const GString& name, GFxValue* out) {
    ProgramWork work(*this);
    const NameCase names = NameCaseOf(movie.version);
    if (DisplayObject* clip = AsClip(owner)) {
        switch (const ClipProperty p = PropertyOf(name, names)) {
            case kNoProperty: break;
            case kPropName: out->SetManagedString(clip->name.c_str()); return true;
            case kPropTarget: out->SetManagedString(ClipSlashTarget(clip).c_str()); return true;
            case kPropParent:
                if (!clip->parent) return false;
                *out = ClipValue(clip->parent);
                return true;
            case kPropFramesLoaded: return GetProperty(clip, kPropTotalFrames, out);
            default:
                if (GetProperty(clip, p, out)) return true;
                break;
        }
        if (IsTextField(clip) && SameName(name, "text", names)) {
            out->SetManagedString(clip->text.c_str());
            return true;
        }
        if (const GFxValue* v = VariableOf(owner, name, movie.version)) return *out = *v, true;
        if (DisplayObject* child = clip->children.Named(name)) return *out = ClipValue(child), true;
        return false;
    }
    const GFxValue* v = AsObj(owner) ? VariableOf(owner, name, movie.version) : nullptr;
    if (!v) return false;
    *out = *v;
    return true;
}

bool ViewImpl::Resolve(DisplayObject* base, const char* path, UPInt bytes, GFxValue* out) {
    const NameCase names = NameCaseOf(movie.version);
    GFxValue cur = ClipValue(base);
    UPInt pos = 0;
    bool first = true;
    if (bytes && path[0] == '/') {
        cur = ClipValue(root);
        pos = 1;
        first = false;
    }
    while (pos < bytes) {
        // The next part, up to a separator ('/' and ':' of slash paths, '.' of dotted ones); ".." before a '/', a ':'
        // or the end is the parent.
        UPInt end = pos;
        if (bytes - pos >= 2 && path[pos] == '.' && path[pos + 1] == '.' &&
            (pos + 2 == bytes || path[pos + 2] == '/' || path[pos + 2] == ':')) {
            end = pos + 2;
        } else {
            while (end < bytes && path[end] != '.' && path[end] != '/' && path[end] != ':') ++end;
        }
        const GString part(path + pos, end - pos);
        pos = end + 1;
        if (part.empty()) continue;
        const bool wasFirst = first;
        first = false;
        if (part == "..") {
            DisplayObject* c = AsClip(cur);
            if (!c || !c->parent) return false;
            cur = ClipValue(c->parent);
            continue;
        }
        if (wasFirst) {
            // The names a path may start with.
            UInt32 level = 0;
            if (SameName(part, "_root", names) || SameName(part, "_level0", names)) {
                cur = ClipValue(root);
                continue;
            }
            if (LevelOf(part, &level, names)) {
                DisplayObject* clip = Level(level, false);
                if (!clip) return false;
                cur = ClipValue(clip);
                continue;
            }
            if (SameName(part, "_global", names)) {
                if (!script || !script->global) return false;
                cur = ObjectValue(script->global);
                continue;
            }
            if (SameName(part, "this", names)) continue;
        }
        GFxValue next;
        if (!ReadMember(cur, part, &next)) return false;
        cur = next;
    }
    *out = cur;
    return true;
}

DisplayObject* ViewImpl::ResolveClip(const char* path) {
    GFxValue v;
    return Resolve(root, path, std::strlen(path), &v) ? AsClip(v) : nullptr;
}

bool ViewImpl::PathOwner(const char* path, GFxValue* owner, GString* name) {
    const UPInt bytes = std::strlen(path);
    UPInt cut = bytes;
    while (cut > 0 && path[cut - 1] != '.' && path[cut - 1] != '/' && path[cut - 1] != ':') --cut;
    *name = GString(path + cut, bytes - cut);
    if (name->empty()) return false;
    if (cut == 0) return *owner = ClipValue(root), true;
    // "_root.name" (the program's commonest) without a walk of its parts.
    if (cut == 6 && CompareNames(path, 5, "_root", 5, NameCaseOf(movie.version)) == 0 && path[5] == '.')
        return *owner = ClipValue(root), true;
    // "/:name" and "/name" are the root's.
    if (cut == 1 && path[0] == '/') return *owner = ClipValue(root), true;
    return Resolve(root, path, cut - 1, owner) && (AsClip(*owner) || AsObj(*owner));
}

bool ViewImpl::OwnValue(const GFxValue& value, GFxValue* own, const std::string& what) {
    *own = value;
    if (!value.IsString()) return true;
    if (!HasRoomForText(value.GetString(), what)) return false;
    own->SetManagedString(value.GetString());
    return true;
}

bool ViewImpl::FieldVariable(DisplayObject* field, GFxValue* owner, GString* name) {
    DisplayObject* base = field->parent;
    if (!base || !IsBoundField(field)) return false;
    const GString& path = static_cast<const EditTextChar*>(field->ch)->variableName;
    const UPInt cut = path.find_last_of(".:/");
    if (cut == GString::npos) {
        *owner = ClipValue(base);
        *name = path;
        return true;
    }
    *name = path.substr(cut + 1);
    if (cut == 0 && path[0] == '/') return *owner = ClipValue(root), true;
    return !name->empty() && Resolve(base, path.data(), cut, owner) && (AsClip(*owner) || AsObj(*owner));
}

bool ViewImpl::SetFieldVariable(DisplayObject* field, const GFxValue& value) {
    GFxValue owner;
    GString name;
    return FieldVariable(field, &owner, &name) && PutMember(*this, owner, name, value);
}

void ViewImpl::ShowFieldVariable(DisplayObject* field) {
    ProgramWork work(*this);
    const GFxValue* value = nullptr;
    GFxValue owner;
    GString name;
    // A variable of its parent's, named alone (the most), is its parent's table's; any other is the path's.
    const GString& variable = IsBoundField(field) ? static_cast<const EditTextChar*>(field->ch)->variableName : name;
    if (field->parent && variable.find_first_of(".:/") == GString::npos)
        value = field->parent->vars ? field->parent->vars->Find(variable) : nullptr;
    else if (FieldVariable(field, &owner, &name))
        value = VariableOf(owner, name, movie.version);
    if (!value) return;
    if (value->IsString()) {
        // A text compared where it lies, and copied only when it changed.
        const char* s = value->GetString() ? value->GetString() : "";
        const UPInt n = TextBytes(*value);
        if (n != field->text.size() || std::memcmp(s, field->text.data(), n) != 0) ShowText(field, GString(s, n));
    } else {
        GString t(ValueText(*value).c_str());
        if (t != field->text) ShowText(field, t);
    }
}

UInt32 ViewImpl::RefreshFields() {
    if (boundFields.empty()) return 0;
    const UInt32 changes = script ? script->account->changes : 0;
    if (changes == fieldsSeenChanges && stageChanges == fieldsSeenStage) return 0;
    fieldsSeenChanges = changes;
    fieldsSeenStage = stageChanges;
    ProgramWork work(*this);
    UInt32 looked = 0;
    UPInt kept = 0;
    for (UPInt i = 0; i < boundFields.size(); ++i) {
        DisplayObject* field = boundFields[i];
        if (field->gone) {
            field->Release();
            continue;
        }
        boundFields[kept++] = field;
        ++looked;
        ShowFieldVariable(field);
    }
    boundFields.resize(kept);
    return looked;
}

// ---- The program's sends -------------------------------------------------------------------------------------

namespace {

// The array a program's array set changes: the one the member holds, else a new one put there; null when the
// script memory has no room for one.
AsObject* ProgramArray(ViewImpl& v, const GFxValue& owner, const GString& name) {
    GFxValue held;
    const GFxValue* found = VariableOf(owner, name, v.movie.version);
    if (AsObject* a = found ? AsObj(*found) : nullptr; a && a->isArray) return a;
    // Array's prototype, made as the code makes it (no code of the movie runs) by an interpreter no budget stops.
    ScriptState& state = StateOf(v);
    const UPInt room = sizeof(AsObject) + 2 * kMemberBytes + 4096;
    if (!state.account->HasRoom(room)) return nullptr;
    Machine machine(v, state);
    machine.budget = machine.left = 0xFFFFFFFFu;
    Interpreter in(machine);
    const GFxValue array = in.NewArray();
    AsObject* a = AsObj(array);
    return a && PutMember(v, owner, name, array) ? a : nullptr;
}

}  // namespace

bool ViewImpl::SetMemberOf(const GFxValue& owner, const GString& name, const GFxValue& value, const std::string& what) {
    ProgramWork work(*this);
    if (DisplayObject* clip = AsClip(owner)) {
        const ClipProperty p = PropertyOf(name, NameCaseOf(movie.version));
        if (p != kNoProperty && SetProperty(clip, p, value)) return true;
        if (IsTextField(clip) && SameName(name, "text", NameCaseOf(movie.version))) {
            // Shown, and its variable's value.
            const GString text(ValueText(value).c_str());
            GFxValue own;
            if (!OwnValue(GFxValue(text.c_str()), &own, what)) return false;
            if (IsBoundField(clip)) SetFieldVariable(clip, own);
            ShowText(clip, text);
            return true;
        }
    }
    GFxValue own;
    if (!OwnValue(value, &own, what)) return false;
    if (PutMember(*this, owner, name, own)) return true;
    KitMessage("movie " + fileKey + ": " + what + " refused: the movie's heap has no room for it");
    return false;
}

bool ViewImpl::SetArrayOf(const GFxValue& owner, const GString& name, UInt index, const GFxValue* values, UInt count,
                          const std::string& what) {
    ProgramWork work(*this);
    AsObject* array = ProgramArray(*this, owner, name);
    const GFxValue* length = array ? array->Find("length") : nullptr;
    const double was = length && length->IsNumber() ? length->GetNumber() : 0;
    bool done = array != nullptr;
    for (UInt i = 0; i < count && done; ++i) done = array->Put(IndexText(index + i), values[i]);
    if (done && double(index) + count > was) done = array->Put("length", GFxValue(Double(double(index) + count)));
    if (!done) KitMessage("movie " + fileKey + ": " + what + " refused: the movie's heap has no room for it");
    return done;
}

bool ViewImpl::SetArraySizeOf(const GFxValue& owner, const GString& name, UInt count, const std::string& what) {
    ProgramWork work(*this);
    AsObject* array = ProgramArray(*this, owner, name);
    if (!array) {
        KitMessage("movie " + fileKey + ": " + what + " refused: the movie's heap has no room for it");
        return false;
    }
    // The elements past the new length go.
    const GFxValue* length = array->Find("length");
    const double was = length && length->IsNumber() ? length->GetNumber() : 0;
    for (UInt32 i = count; double(i) < was; ++i) array->Erase(IndexText(i));
    return array->Put("length", GFxValue(Double(count)));
}

bool ViewImpl::FindPathFunction(const char* path, GFxValue* fn, GFxValue* self) {
    ProgramWork work(*this);
    GString name;
    if (!PathOwner(path, self, &name)) return false;
    // A function is a variable of a clip's or a member of an object's.
    const GFxValue* found = VariableOf(*self, name, movie.version);
    if (found && AsFunc(*found)) *fn = *found;
    else fn->SetUndefined();
    return true;
}

}  // namespace GFxKitInternal
