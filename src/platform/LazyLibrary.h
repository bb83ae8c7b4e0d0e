#pragma once
#include <QString>

// A system library that only some paths need (the keyring, agent databases, calendar files, the
// pairing QR) is opened on first use instead of linked: a linked library and everything it pulls in
// are mapped, relocated and partly resident from the start, all day, whether used or not.
// Each user keeps a table of typed function pointers whose prototypes come from the library's own
// headers, so a mismatch does not compile:
//
//   struct LibFoo {
//   #define QM_FOO_FUNCTIONS(X) X(foo_open) X(foo_close)
//     QM_FOO_FUNCTIONS(QM_LAZY_MEMBER)
//     static const LibFoo* get(QString* error = nullptr) {
//       return LazyLibrary::load<LibFoo>("libfoo.so.1", error, [](LibFoo& t, LazyLibrary& lib) {
//         QM_FOO_FUNCTIONS(QM_LAZY_RESOLVE) });
//     }
//   };
class LazyLibrary {
 public:
  // The functions of `soname`, opened and resolved once (thread-safe); the library stays open for
  // the life of the program. Null when the library or one of its functions is missing, with the
  // reason in `error` (the library and what failed, never a crash).
  template <class Table, class Fill>
  static const Table* load(const char* soname, QString* error, Fill fill) {
    struct Loaded {
      Table table;
      QString error;
    };
    static const Loaded loaded = [&] {
      Loaded l;
      LazyLibrary lib(soname);
      if (lib.handle_) fill(l.table, lib);
      l.error = lib.error_;
      return l;
    }();
    QString why = missingForTests(soname) ? notInstalled(soname) : loaded.error;
    if (why.isEmpty()) return &loaded.table;
    if (error) *error = why;
    return nullptr;
  }

  template <class F>
  void resolve(F*& slot, const char* name) {
    slot = reinterpret_cast<F*>(symbol(name));
  }

  // Tests: the library counts as not installed from now on (as on a system without it), or again
  // as installed. Not for the application.
  static void setMissingForTests(const char* soname, bool missing);

 private:
  explicit LazyLibrary(const char* soname);
  void* symbol(const char* name);
  static bool missingForTests(const char* soname);
  static QString notInstalled(const char* soname);

  const char* soname_;
  void* handle_ = nullptr;
  QString error_;
};

#define QM_LAZY_MEMBER(name) decltype(&::name) name = nullptr;
#define QM_LAZY_RESOLVE(name) lib.resolve(t.name, #name);
