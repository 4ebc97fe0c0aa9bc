// The window's controls, made from the core's layout table (session/windowlayout.h, as
// synth_layout_json gives it): each in its parent, at its place and size, with its text, font,
// slider steps and names for screen readers. The style sheet has only their looks.
import {TrackBar} from './slider.js';

// The page's own name for the level sliders' group: the desktop window names no panel.
const GROUP_NAMES = {Panel1: '倍音のレベル'};

// Places an element at the control's place; at its size, where the control has one (a label
// sizes itself to its text).
function place(el, c) {
  el.style.left = `${c.left}px`;
  el.style.top = `${c.top}px`;
  if (c.width > 0) el.style.width = `${c.width}px`;
  if (c.height > 0) el.style.height = `${c.height}px`;
}

// Shows a caption in which "&" marks the access key ("閉じる(&X)"), underlined, and "&&" stands
// for "&". Returns the key, or ''.
function showCaption(el, text) {
  el.textContent = '';
  let key = '';
  let plain = '';
  for (let i = 0; i < text.length; ++i) {
    if (text[i] !== '&' || i + 1 === text.length) {
      plain += text[i];
    } else if (text[++i] === '&') {
      plain += '&';
    } else {
      if (plain) el.append(plain);
      plain = '';
      key = text[i];
      const u = document.createElement('u');
      u.textContent = key;
      el.append(u);
    }
  }
  if (plain) el.append(plain);
  return key.toUpperCase();
}

// The order of a parent's children: the table's, except that where the controls the tab key
// visits come in another order there, they follow the others, in tab order (the level sliders
// after their headings and levels, which are read left to right).
function ordered(children, tabOrder) {
  const tab = (c) => tabOrder.indexOf(c.name);
  const focusable = children.filter((c) => tab(c) >= 0);
  if (focusable.every((c, i) => i === 0 || tab(focusable[i - 1]) < tab(c))) return children;
  return [...children.filter((c) => tab(c) < 0), ...focusable.sort((a, b) => tab(a) - tab(b))];
}

// Builds the controls into root (the window, before its warning dialog). onSlider(index,
// position): the user moved the slider that is entry index of the table. Returns the controls
// by name, the sliders, the buttons, the buttons by access key, and setCaption(name, text).
export function buildWindow(root, layout, onSlider) {
  root.style.width = `${layout.width}px`;
  root.style.height = `${layout.height}px`;
  const levelBars = new Set(layout.levels.map((l) => l.bar));
  const levelCaptions = new Set(layout.levels.map((l) => l.caption));
  const controls = layout.controls.map((c, index) => ({...c, index}));
  const byName = new Map(controls.map((c) => [c.name, c]));
  // The level sliders share one description; any other control has its own.
  const descriptionOf = (c) => (levelBars.has(c.name) ? 'LevelDesc'
                                                       : `${c.name.replace(/Bar$/, '')}Desc`);

  const elements = new Map([['', root]]);
  const sliders = [];
  const buttons = [];
  const accessKeys = new Map();
  const make = (c) => {
    let el;
    switch (c.kind) {
      case 'Panel': {
        el = document.createElement('div');
        el.className = c.teal ? 'panel teal' : 'panel';
        const group = c.accessibleName || GROUP_NAMES[c.name];
        if (group) {
          el.setAttribute('role', 'group');
          el.setAttribute('aria-label', group);
        }
        break;
      }
      case 'PaintBox':
        el = document.createElement('canvas');
        el.width = c.width;
        el.height = c.height;
        el.setAttribute('role', 'img');
        break;
      case 'Label':
        el = document.createElement('span');
        el.className = ['label', levelCaptions.has(c.name) ? 'level' : '',
                        c.font === 'Window' ? '' : c.font.toLowerCase()].filter(Boolean).join(' ');
        showCaption(el, c.text);
        break;
      case 'Button': {
        el = document.createElement('button');
        el.type = 'button';
        const key = showCaption(el, c.text);
        if (key) {
          el.setAttribute('aria-keyshortcuts', `Alt+${key}`);
          accessKeys.set(key, el);
        }
        buttons.push(el);
        break;
      }
      case 'TrackBar': {
        const s = c.slider;
        const bar = new TrackBar({
          id: c.name, vertical: s.vertical, left: c.left, top: c.top, width: c.width,
          height: c.height, max: s.maximum, page: s.page, tick: s.tick, position: s.position,
          labelledBy: c.labelledBy, describedBy: c.description ? descriptionOf(c) : '',
          shown: (p) => s.offset + s.factor * p, unit: s.unit,
          onChange: (b) => onSlider(c.index, b.position),
        });
        sliders.push(bar);
        return bar.el;
      }
      default:
        throw new Error(`unknown control kind ${c.kind}`);
    }
    el.id = c.name;
    place(el, c);
    if (c.accessibleName && c.kind !== 'Panel') el.setAttribute('aria-label', c.accessibleName);
    if (c.description) el.setAttribute('aria-describedby', descriptionOf(c));
    return el;
  };

  const parents = [''].concat(controls.map((c) => c.name));
  const dialog = root.querySelector('dialog');
  for (const parent of parents) {
    const children = controls.filter((c) => c.parent === parent);
    for (const c of ordered(children, layout.tabOrder)) {
      const el = make(c);
      elements.set(c.name, el);
      // The window's own controls come before its warning dialog.
      if (parent === '') root.insertBefore(el, dialog); else elements.get(parent).append(el);
    }
  }

  // Descriptions, hidden: one that several controls share heads their parent; any other follows
  // what names its control (the label that names it, or the control itself).
  const described = new Map();
  for (const c of controls.filter((d) => d.description)) {
    const id = descriptionOf(c);
    if (!described.has(id)) described.set(id, []);
    described.get(id).push(c);
  }
  for (const [id, users] of described) {
    const span = document.createElement('span');
    span.id = id;
    span.className = 'hidden';
    span.textContent = users[0].description;
    const c = users[0];
    if (users.length > 1) {
      elements.get(c.parent).prepend(span);
    } else {
      const namer = byName.get(c.labelledBy)?.parent === c.parent ? c.labelledBy : c.name;
      elements.get(namer).after(span);
    }
  }

  return {
    element: (name) => elements.get(name),
    sliders,
    buttons,
    accessKeys,
    setCaption: (name, text) => showCaption(elements.get(name), text),
  };
}
