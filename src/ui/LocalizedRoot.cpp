/*
 * Supplies the language a window is shown in and the list from which the user picks one. The root
 * follows the language in use through the notifier, while the picker holds the stored choice and
 * hands a new one to L10n.
 */
#include "ui/LocalizedRoot.h"

#include "l10n/L10n.h"

LocalizedRoot::LocalizedRoot(QObject* parent) : QObject(parent), lang_(L10n::current()) {
  connect(L10nNotifier::instance(), &L10nNotifier::changed, this, [this] {
    // Updated before the signal, so bindings that read lang or locale in response get the new
    // language.
    lang_ = L10n::current();
    Q_EMIT langChanged();
  });
}

QLocale LocalizedRoot::locale() const {
  return L10n::localeFor(lang_, QLocale::system());
}

LanguagePicker::LanguagePicker(QObject* parent) : QObject(parent), lang_(L10n::choice()) {}

QString LanguagePicker::title() const {
  return L("Ngôn ngữ");
}

QList<LanguagePicker::Entry> LanguagePicker::entryList() {
  const QString system = L10n::match(L10n::systemPreferredLanguages());
  // The name shown if the matched code is not in the language list.
  QString systemName = QStringLiteral("English");
  for (const L10n::Language& l : L10n::languages())
    if (l.code == system) systemName = l.name;
  QList<Entry> out{{QString(), L("Theo máy") + QStringLiteral(" · ") + systemName},
                   {QString(), QString(), true}};
  for (const L10n::Language& l : L10n::languages()) out.append({l.code, l.name});
  return out;
}

QVariantList LanguagePicker::entries() const {
  QVariantList out;
  for (const Entry& e : entryList())
    out.append(QVariantMap{{"tag", e.tag}, {"label", e.label}, {"divider", e.divider}});
  return out;
}

void LanguagePicker::choose(const QString& tag) {
  // The picker's own value changes before L10n is told, so code that reacts to setChoice() already
  // finds it here.
  lang_ = tag;
  Q_EMIT langChanged();
  L10n::setChoice(tag);
}
