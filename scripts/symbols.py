#!/usr/bin/env python3
"""Builds resources/symbols/ from an unpacked @tabler/icons npm package.

Usage: npm pack @tabler/icons && tar xzf tabler-icons-*.tgz && scripts/symbols.py package
Ships only the icons the alias table names, their metadata and the set's licence.
"""
import json
import os
import re
import shutil
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, '..', 'resources', 'symbols')

# The set's categories, mapped onto the catalogue's category ids.
CATEGORY = {
    'Animals': 'nature', 'Arrows': 'arrows', 'Badges': 'shapes', 'Buildings': 'home',
    'Charts': 'math', 'Communication': 'communication', 'Computers': 'devices',
    'Currencies': 'commerce', 'Database': 'objectsandtools', 'Design': 'editing',
    'Development': 'objectsandtools', 'Devices': 'devices', 'Document': 'objectsandtools',
    'E-commerce': 'commerce', 'Electrical': 'connectivity', 'Extensions': 'objectsandtools',
    'Food': 'home', 'Games': 'gaming', 'Gender': 'human', 'Gestures': 'human', 'Health': 'health',
    'Laundry': 'home', 'Letters': 'indices', 'Logic': 'math', 'Map': 'maps', 'Math': 'math',
    'Media': 'media', 'Mood': 'human', 'Nature': 'nature', 'Numbers': 'indices',
    'Photography': 'cameraandphotos', 'Shapes': 'shapes', 'Sport': 'fitness', 'Symbols': 'shapes',
    'System': 'objectsandtools', 'Text': 'textformatting', 'Vehicles': 'transportation',
    'Version control': 'objectsandtools', 'Weather': 'weather', 'Zodiac': 'nature',
}
# Category ids in the picker's order, each with the symbol that stands for it.
ORDER = [
    ('communication', 'phone.fill'), ('weather', 'cloud.fill'), ('maps', 'globe'),
    ('objectsandtools', 'hammer.fill'), ('devices', 'laptopcomputer'),
    ('cameraandphotos', 'camera.fill'), ('gaming', 'gamecontroller.fill'),
    ('connectivity', 'wifi'), ('transportation', 'rocket.fill'), ('human', 'face.smiling'),
    ('home', 'cup.and.saucer.fill'), ('fitness', 'flame.fill'), ('nature', 'leaf.fill'),
    ('editing', 'paintbrush.fill'), ('textformatting', 'text.alignleft'), ('media', 'play.fill'),
    ('commerce', 'archivebox.fill'), ('health', 'heart.fill'), ('shapes', 'square'),
    ('arrows', 'arrow.up'), ('indices', 'checklist'), ('math', 'gauge.with.dots.needle.67percent'),
]


def main(package):
    meta = json.load(open(os.path.join(package, 'icons.json')))
    version = json.load(open(os.path.join(package, 'package.json')))['version']
    aliases = {}
    for line in open(os.path.join(HERE, 'symbol-aliases.txt')):
        line = line.strip()
        if not line or line.startswith('#'):
            continue
        name, icon = [x.strip() for x in line.split('=')]
        aliases[name] = icon
    if os.path.isdir(OUT):
        shutil.rmtree(OUT)
    os.makedirs(os.path.join(OUT, 'icons'))
    files, by_category, keywords = {}, {}, {}
    for name, icon in aliases.items():
        style, base = icon.split('/')
        file = f'{style}-{base}.svg'
        svg = open(os.path.join(package, 'icons', style, base + '.svg')).read()
        svg = re.sub(r'\s*class="[^"]*"', '', svg)
        svg = re.sub(r'\n\s*', ' ', svg).strip() + '\n'
        open(os.path.join(OUT, 'icons', file), 'w').write(svg)
        files[name] = file
        m = meta.get(base, {})
        cat = CATEGORY.get(m.get('category', ''))
        if cat:
            by_category[name] = [cat]
        keywords[name] = [str(t) for t in m.get('tags', [])] + [base]
    used = {c for cats in by_category.values() for c in cats}
    doc = {
        'set': '@tabler/icons',
        'version': version,
        'licence': 'MIT',
        'all': list(aliases),
        'files': files,
        'byCategory': by_category,
        'keywords': keywords,
        'categories': [{'key': k, 'icon': i} for k, i in ORDER if k in used],
    }
    json.dump(doc, open(os.path.join(OUT, 'catalogue.json'), 'w'), ensure_ascii=False, indent=1,
              sort_keys=True)
    shutil.copy(os.path.join(package, 'LICENSE'), os.path.join(OUT, 'LICENSE'))


if __name__ == '__main__':
    main(sys.argv[1] if len(sys.argv) > 1 else 'package')
