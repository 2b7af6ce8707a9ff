// The faces as the window lists them: 64 x 64 thumbnails on black, each with its number, in a
// list named "Faces" whose options are named "Face N". Click or the arrow keys, Home and End
// select; the list keeps the focus and names the selected option as its active descendant.
// The thumbnails come in sheets, one bitmap for many faces, each option showing its cell. The
// options of a load stand in groups of kGroupFaces, in the order of the faces; the browser lays
// out and paints only the groups in view (style.css), so that a list of 1280 faces shows as soon
// as one of 80.
const kSide = 64;
const kGroupFaces = 80;

export class FaceList {
  constructor(element, onSelect) {
    this.element = element;
    this.onSelect = onSelect;
    this.options = [];
    this.selected = -1;
    this.sheets = [];
    // One rule per sheet names its bitmap; one per cell number says where in a sheet the cell
    // lies, for any number of columns. Markup and classes then make an option, which the browser
    // builds far faster than element by element, each with a style of its own.
    this.rules = new CSSStyleSheet();
    document.adoptedStyleSheets = [...document.adoptedStyleSheets, this.rules];
    this.cellRules = new Map();
    element.addEventListener('click', (event) => {
      const option = event.target.closest('[role="option"]');
      if (option) this.select(Number(option.dataset.face));
    });
    element.addEventListener('keydown', (event) => this.onKey(event));
  }

  clear() {
    this.beginLoad();
    this.endLoad(0);
  }

  // A new load: no face is selected, and the thumbnails shown go, while the options stay to be
  // used again, which is quicker than making them anew.
  beginLoad() {
    this.options[this.selected]?.setAttribute('aria-selected', 'false');
    this.element.removeAttribute('aria-activedescendant');
    this.selected = -1;
    for (const url of this.sheets) URL.revokeObjectURL(url);
    this.sheets = [];
    this.rules.replaceSync('');
    this.cellRules.clear();
  }

  // The load found count faces: the options beyond them go, and groups left empty.
  endLoad(count) {
    for (const option of this.options.splice(count)) option.remove();
    for (const group of [...this.element.children]) if (group.childElementCount === 0) group.remove();
  }

  get count() {
    return this.options.length;
  }

  // The class that places cell `cell` of a sheet of `columns` columns.
  cellClass(cell, columns) {
    const name = `cell-${columns}-${cell}`;
    if (!this.cellRules.has(name)) {
      this.rules.insertRule(
        `.${name}::before { background-position: ${-(cell % columns) * kSide}px ${-Math.floor(cell / columns) * kSide}px }`);
      this.cellRules.set(name, true);
    }
    return name;
  }

  // Shows a sheet of thumbnails: faces first to first + count - 1, columns cells to a row of the
  // bitmap. Options the list does not have yet are made.
  putThumbnails({ first, count, columns, bitmap }) {
    const url = URL.createObjectURL(new Blob([bitmap], { type: 'image/bmp' }));
    const sheet = `sheet-${this.sheets.length}`;
    this.sheets.push(url);
    this.rules.insertRule(`.${sheet}::before { background-image: url("${url}") }`);
    let markup = '';
    const made = this.options.length;
    for (let i = 0; i < count; ++i) {
      const face = first + i;
      const classes = `${sheet} ${this.cellClass(i, columns)}`;
      const option = this.options[face];
      if (option) {
        option.className = classes;
        continue;
      }
      // The thumbnail and the number are drawn by the style sheet, before and after the option.
      markup += `<div role="option" id="face-${face}" class="${classes}" aria-selected="false" aria-label="Face ${face}"`
        + ` data-face="${face}"></div>`;
      const last = face === first + count - 1;
      if (last || (face + 1) % kGroupFaces === 0) {
        const group = this.groupFor(face);
        group.insertAdjacentHTML('beforeend', markup);
        markup = '';
      }
    }
    for (let face = made; face < first + count; ++face) this.options[face] = document.getElementById(`face-${face}`);
  }

  // The group face belongs in, made when missing.
  groupFor(face) {
    const index = Math.floor(face / kGroupFaces);
    let group = this.element.children[index];
    if (!group) {
      group = document.createElement('div');
      group.className = 'face-group';
      group.setAttribute('role', 'none');
      this.element.appendChild(group);
    }
    return group;
  }

  select(face, { quiet = false } = {}) {
    if (face < 0 || face >= this.options.length) return;
    this.options[this.selected]?.setAttribute('aria-selected', 'false');
    this.selected = face;
    const option = this.options[face];
    option.setAttribute('aria-selected', 'true');
    this.element.setAttribute('aria-activedescendant', option.id);
    option.scrollIntoView({ block: 'nearest' });
    if (!quiet) this.onSelect(face);
  }

  onKey(event) {
    if (this.options.length === 0) return;
    const first = this.options[0];
    const perRow = Math.max(1, Math.round(first.parentElement.clientWidth / first.offsetWidth));
    const moves = { ArrowLeft: -1, ArrowRight: 1, ArrowUp: -perRow, ArrowDown: perRow };
    let target;
    if (event.key in moves) target = this.selected < 0 ? 0 : this.selected + moves[event.key];
    else if (event.key === 'Home') target = 0;
    else if (event.key === 'End') target = this.options.length - 1;
    else return;
    event.preventDefault();
    this.select(Math.min(Math.max(target, 0), this.options.length - 1));
  }
}
