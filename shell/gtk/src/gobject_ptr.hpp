#pragma once
// An owned GObject reference kept past one scope (a member, a heap value);
// inside one scope use g_autoptr.

#include <glib-object.h>

#include <memory>

namespace shell::gtk {

struct GObjectUnref {
    void operator()(gpointer object) const { g_object_unref(object); }
};

template <class T>
using GObjectPtr = std::unique_ptr<T, GObjectUnref>;

// Takes a new reference to `object`.
template <class T>
GObjectPtr<T> ref_object(T* object) {
    return GObjectPtr<T>(static_cast<T*>(g_object_ref(object)));
}

}  // namespace shell::gtk
