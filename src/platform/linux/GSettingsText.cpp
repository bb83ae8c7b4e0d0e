#include "platform/SoundTheme.h"

// GIO comes with libsecret already; reading a key maps dconf's database, no bus round trip.
#include <gio/gio.h>

QString SoundTheme::gsettingsText(const QString& schema, const QString& key) {
  // Asking GSettings for a schema it does not know aborts the process: look it up first.
  GSettingsSchemaSource* source = g_settings_schema_source_get_default();
  if (!source) return {};
  const QByteArray id = schema.toUtf8(), name = key.toUtf8();
  GSettingsSchema* found = g_settings_schema_source_lookup(source, id.constData(), TRUE);
  if (!found) return {};
  QString out;
  if (g_settings_schema_has_key(found, name.constData())) {
    GSettingsSchemaKey* k = g_settings_schema_get_key(found, name.constData());
    if (g_variant_type_equal(g_settings_schema_key_get_value_type(k), G_VARIANT_TYPE_STRING)) {
      GSettings* settings = g_settings_new_full(found, nullptr, nullptr);
      gchar* value = g_settings_get_string(settings, name.constData());
      out = QString::fromUtf8(value);
      g_free(value);
      g_object_unref(settings);
    }
    g_settings_schema_key_unref(k);
  }
  g_settings_schema_unref(found);
  return out;
}
