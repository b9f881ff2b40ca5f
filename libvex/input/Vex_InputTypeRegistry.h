// The process-wide list of the device or axis types made with their naming
// constructor, in order of creation: the static types at start, and any type
// made later for as long as it lives.
#pragma once

#include "Vex_Array.h"
#include "Vex_SharedPtr.h"

namespace Vex {

template <typename T>
class InputTypeRegistry {
public:
    static void Add(const T* type)
    {
        if (Array<const T*>* list = List()) {
            list->Append(type);
        }
    }
    static void Remove(const T* type)
    {
        Array<const T*>* list = List();
        for (S32 i = list ? list->Length() - 1 : -1; i >= 0; --i) {
            if ((*list)[i] == type) {
                list->Remove(i, 1);
            }
        }
    }
    // A copy of the last listed type that matches, or an empty pointer.
    template <typename Matches>
    static SharedPtr<T> FindLast(Matches matches)
    {
        const Array<const T*>* list = List();
        for (S32 i = list ? list->Length() - 1 : -1; i >= 0; --i) {
            if (matches(*(*list)[i])) {
                return SharedPtr<T>(new T(*(*list)[i]));
            }
        }
        return SharedPtr<T>();
    }

private:
    struct Holder {
        Array<const T*> list{nullptr};
        bool alive = true;
        ~Holder() { alive = false; }
    };
    // Made on first use, gone at exit (null once gone).
    static Array<const T*>* List()
    {
        static Holder sHolder;
        return sHolder.alive ? &sHolder.list : nullptr;
    }
};

} // namespace Vex
