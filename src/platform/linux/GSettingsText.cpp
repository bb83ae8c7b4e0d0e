#include "platform/LazyLibrary.h"
#include "platform/SoundTheme.h"

// Reading a key maps dconf's database, no bus round trip. GIO is opened only on the desktops that
// keep their sound theme there, when a sound is first looked up.
#include <gio/gio.h>

namespace {
struct LibGio {
#define QM_GIO_FUNCTIONS(X)               \
  X(g_settings_schema_source_get_default) \
  X(g_settings_schema_source_lookup)      \
  X(g_settings_schema_has_key)            \
  X(g_settings_schema_get_key)            \
  X(g_settings_schema_key_get_value_type) \
  X(g_settings_schema_key_unref)          \
  X(g_settings_schema_unref)              \
  X(g_settings_new_full)                  \
  X(g_settings_get_string)                \
  X(g_variant_type_equal)                 \
  X(g_free)                               \
  X(g_object_unref)
  QM_GIO_FUNCTIONS(QM_LAZY_MEMBER)
};
}  // namespace

QString SoundTheme::gsettingsText(const QString& schema, const QString& key) {
  // Without GIO the theme is looked up in the other places.
  const LibGio* gio = LazyLibrary::load<LibGio>(
      "libgio-2.0.so.0", nullptr, [](LibGio& t, LazyLibrary& lib) { QM_GIO_FUNCTIONS(QM_LAZY_RESOLVE) });
  if (!gio) return {};
  // Asking GSettings for a schema it does not know aborts the process: look it up first.
  GSettingsSchemaSource* source = gio->g_settings_schema_source_get_default();
  if (!source) return {};
  const QByteArray id = schema.toUtf8(), name = key.toUtf8();
  GSettingsSchema* found = gio->g_settings_schema_source_lookup(source, id.constData(), TRUE);
  if (!found) return {};
  QString out;
  if (gio->g_settings_schema_has_key(found, name.constData())) {
    GSettingsSchemaKey* k = gio->g_settings_schema_get_key(found, name.constData());
    if (gio->g_variant_type_equal(gio->g_settings_schema_key_get_value_type(k), G_VARIANT_TYPE_STRING)) {
      GSettings* settings = gio->g_settings_new_full(found, nullptr, nullptr);
      gchar* value = gio->g_settings_get_string(settings, name.constData());
      out = QString::fromUtf8(value);
      gio->g_free(value);
      gio->g_object_unref(settings);
    }
    gio->g_settings_schema_key_unref(k);
  }
  gio->g_settings_schema_unref(found);
  return out;
}
