/*
 * Reads and writes the pane layout and the listing options under one settings group, each value
 * under a key built by Key from the group prefix and a name. Every reader checks the stored
 * value's type and range and returns the default (false, or an empty size list) for anything
 * unexpected, so a hand-edited or damaged settings file still gives a layout that can be applied.
 * Writing stores flags as bools and sizes as variant lists, which the readers accept back.
 * ForgetLayout removes the whole group at once.
 */
#include "app/layout_settings.h"

#include <QSettings>
#include <QString>
#include <QVariant>

namespace quorrin {

namespace {

constexpr const char* kGroup = "layout/";

// For example, Key("hex") gives "layout/hex".
QString Key(const char* name) { return QString::fromLatin1(kGroup) + QString::fromLatin1(name); }

// An INI file gives back "true" and "false" as text; anything else there is no answer.
bool StoredFlag(const QSettings& settings, const char* name, bool fallback) {
  const QVariant value = settings.value(Key(name));
  // A store that keeps types gives back a real bool, which is taken as it is.
  if (value.typeId() == QMetaType::Bool) return value.toBool();
  if (value.typeId() != QMetaType::QString) return fallback;
  const QString text = value.toString();
  if (text == QStringLiteral("true")) return true;
  if (text == QStringLiteral("false")) return false;
  return fallback;
}

// At most three panes a splitter: a longer list is not one this program wrote.
constexpr int kMaxPanes = 3;

QList<int> StoredSizeList(const QSettings& settings, const char* name) {
  const QVariant value = settings.value(Key(name));
  // Only a list-typed value can hold sizes; a single number or a piece of text reads as no sizes.
  if (value.typeId() != QMetaType::QVariantList && value.typeId() != QMetaType::QStringList) return {};
  const QVariantList items = value.toList();
  // A list longer than a splitter's panes, e.g. four items, gives the empty list, so the window
  // keeps its own sizes.
  if (items.isEmpty() || items.size() > kMaxPanes) return {};
  QList<int> sizes;
  int total = 0;
  for (const QVariant& item : items) {
    bool isNumber = false;
    const int size = item.toInt(&isNumber);
    // One bad item drops the whole list rather than leaving a gap, since the sizes must match the
    // panes one for one; the cap also keeps the total of at most three items far from int
    // overflow.
    if (!isNumber || size < 0 || size > kMaxStoredPaneSize) return {};
    sizes << size;
    total += size;
  }
  // Sizes that are all zero would collapse every pane, so they read as no sizes.
  if (total == 0) return {};
  return sizes;
}

void WriteSizes(QSettings& settings, const char* name, const QList<int>& sizes) {
  QVariantList items;
  for (const int size : sizes) items << size;
  settings.setValue(Key(name), items);
}

}  // namespace

PaneLayout ReadPaneLayout(const QSettings& settings) {
  PaneLayout layout;
  layout.details = StoredFlag(settings, "details", false);
  layout.structure = StoredFlag(settings, "structure", false);
  layout.problems = StoredFlag(settings, "problems", false);
  layout.map = StoredFlag(settings, "map", false);
  layout.hex = StoredFlag(settings, "hex", false);
  layout.listSizes = StoredSizeList(settings, "listSizes");
  layout.besideSizes = StoredSizeList(settings, "besideSizes");
  layout.mapSizes = StoredSizeList(settings, "mapSizes");
  return layout;
}

void WritePaneLayout(QSettings& settings, const PaneLayout& layout) {
  settings.setValue(Key("details"), layout.details);
  settings.setValue(Key("structure"), layout.structure);
  settings.setValue(Key("problems"), layout.problems);
  settings.setValue(Key("map"), layout.map);
  settings.setValue(Key("hex"), layout.hex);
  WriteSizes(settings, "listSizes", layout.listSizes);
  WriteSizes(settings, "besideSizes", layout.besideSizes);
  WriteSizes(settings, "mapSizes", layout.mapSizes);
}

ListingLayout ReadListingLayout(const QSettings& settings) {
  return {StoredFlag(settings, "subIfds", false), StoredFlag(settings, "makerNotes", false)};
}

void WriteListingLayout(QSettings& settings, const ListingLayout& layout) {
  settings.setValue(Key("subIfds"), layout.subIfds);
  settings.setValue(Key("makerNotes"), layout.makerNotes);
}

// chopped(1) drops the trailing slash, turning "layout/" into "layout", so remove takes the group
// and every key in it.
void ForgetLayout(QSettings& settings) { settings.remove(QString::fromLatin1(kGroup).chopped(1)); }

}  // namespace quorrin
