/*
 * Compares, checks and cleans watch-list entries, and puts together the tool and process names
 * offered beside them. The functions work on their arguments and on fixed tables built on first
 * use, so they can be called in any order. valid() and forSave() trim the name through the same
 * helper, so a name that passes the check cannot become empty when saved.
 */
#include "settings/watchlist/WatchRules.h"

#include "l10n/L10n.h"

#include <QCollator>
#include <cmath>

namespace WatchRules {

// The name is left out of the comparison, so a preset the user has renamed still counts as added.
bool added(const WatchItem& c, const QList<WatchItem>& items) {
  for (const WatchItem& i : items)
    if (i.kind == c.kind && i.process == c.process && i.args == c.args && i.bundleID == c.bundleID)
      return true;
  return false;
}

// The separator is added after the lookup, so translations hold just the group name.
QString subtitlePrefix(const WatchItem& item) {
  // The two group names read in the user's language, like the rest of the row.
  return (item.inBuild() ? L(QStringLiteral("Build & CI")) : L(QStringLiteral("AI agent"))) +
         QStringLiteral(" · ");
}

// Narrower than QString::trimmed(), which would also remove line breaks and other white space.
QString trimSpaces(const QString& text) {
  qsizetype a = 0, b = text.size();
  while (a < b && (text.at(a) == u' ' || text.at(a) == u'\t')) ++a;
  while (b > a && (text.at(b - 1) == u' ' || text.at(b - 1) == u'\t')) --b;
  // In a text of blanks the first loop carries a up to b, the second does not run, and the result
  // is empty.
  return text.mid(a, b - a);
}

bool valid(const WatchItem& item) {
  if (trimSpaces(item.name).isEmpty()) return false;
  if (item.kind != WatchItem::Kind::process) return true;
  // The filter is optional, so its presence is tested before its text is read. A filter alone is
  // enough to save a process entry.
  return !item.process.isEmpty() || (item.args && !item.args->isEmpty());
}

// Works on its own copy, so the caller's entry is unchanged. The filter is not trimmed: blanks
// typed at its ends stay part of it.
WatchItem forSave(WatchItem item) {
  item.name = trimSpaces(item.name);
  item.process = trimSpaces(item.process);
  return item;
}

double thresholdStep(double value) {
  // Doubling makes each half step a whole number: 37.3 becomes 74.6, rounds to 75 and comes back
  // as 37.5.
  return std::round(value * 2) / 2;
}

Badge defaultIcon(const WatchItem& item) {
  Badge b;
  // Each call makes a new id, so a caller that needs a stable identity must keep the returned
  // badge instead of asking again.
  b.id = QUuid::createUuid();
  // The entry's own symbol wins; without one, dev entries get the hammer and every other kind the
  // terminal.
  b.symbol = item.symbolName                     ? *item.symbolName
             : item.kind == WatchItem::Kind::dev ? QStringLiteral("hammer.fill")
                                                 : QStringLiteral("terminal.fill");
  b.shape = BadgeShape::rounded;
  b.border = false;
  b.right = false;
  return b;
}

const QStringList& knownTools() {
  // tools() sorts what it takes from this table, so a new name may be added at any place. Spelling
  // and letter case matter, because seen tools are matched against it exactly.
  static const QStringList names = {".NET",
                                    "App Store",
                                    "Bazel",
                                    "Blender",
                                    "Bundler",
                                    "CMake",
                                    "Cargo",
                                    "Carthage",
                                    "CocoaPods",
                                    "Conda",
                                    "Dart",
                                    "Deno",
                                    "Django",
                                    "Docker",
                                    "EAS",
                                    "Electron Forge",
                                    "Flutter",
                                    "Git",
                                    "GitHub Actions",
                                    "GitLab Runner",
                                    "Go",
                                    "Gradle",
                                    "HandBrake",
                                    "Helm",
                                    "Homebrew",
                                    "Hugging Face",
                                    "ImageMagick",
                                    "Maven",
                                    "Notarize",
                                    "Ollama",
                                    "Playwright",
                                    "Podman",
                                    "Poetry",
                                    "Prisma",
                                    "Pulumi",
                                    "RSpec",
                                    "SwiftPM",
                                    "Terraform",
                                    QString::fromUtf8("Tải file"),
                                    "Unity",
                                    "Whisper",
                                    "Xcode",
                                    "build_runner",
                                    "bun",
                                    "curl",
                                    "esbuild",
                                    "fastlane",
                                    "ffmpeg",
                                    "hdiutil",
                                    "jest",
                                    "make",
                                    "next",
                                    "ninja",
                                    "npm",
                                    "pip",
                                    "pnpm",
                                    "pytest",
                                    "python",
                                    "rsync",
                                    "rustup",
                                    "tsc",
                                    "uv",
                                    "vite",
                                    "vitest",
                                    "webpack",
                                    "wget",
                                    "xcodes",
                                    "yarn",
                                    "yt-dlp",
                                    "zip"};
  return names;
}

namespace {
void sortCaseless(QStringList& list) {
  QCollator c;
  c.setCaseSensitivity(Qt::CaseInsensitive);
  // Names the collator finds equal keep the order they came in, so the result is the same on each
  // run for the same input and locale.
  std::stable_sort(list.begin(), list.end(),
                   [&](const QString& a, const QString& b) { return c.compare(a, b) < 0; });
}
}  // namespace

QStringList tools(const QStringList& seen, bool showAll) {
  if (!showAll) return seen;
  QStringList rest;
  // The match is case-sensitive: a seen "npm" removes "npm" from the rest, while a seen "NPM"
  // would leave it listed.
  for (const QString& t : knownTools())
    if (!seen.contains(t)) rest << t;
  sortCaseless(rest);
  return seen + rest;
}

QStringList pickerNames(const QList<QPair<QString, QString>>& procs) {
  // The closing slash limits each match to the folder itself: "/usr/sbin/" does not cover
  // "/usr/sbin-extra/tool".
  static const QStringList systemFolders = {"/usr/libexec/", "/usr/sbin/", "/sbin/", "/usr/lib/systemd/",
                                            "/lib/systemd/"};
  QStringList out;
  for (const auto& [name, exe] : procs) {
    // Without a path the process cannot be tested against the system folders, so it is left out.
    if (exe.isEmpty() || name.isEmpty()) continue;
    bool system = false;
    for (const QString& f : systemFolders)
      if (exe.startsWith(f)) system = true;
    // A skipped system process does not reserve its name: an executable of the same name elsewhere
    // is still listed.
    if (!system && !out.contains(name)) out << name;
  }
  sortCaseless(out);
  return out;
}

}  // namespace WatchRules
