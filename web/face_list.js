// The faces as the window lists them: 64 x 64 thumbnails on black, each with its number, in a
// list named "Faces" whose options are named "Face N". Click or the arrow keys, Home and End
// select; the list keeps the focus and names the selected option as its active descendant.
// The thumbnails come in sheets, one bitmap for many faces, each option showing its cell.
const kSide = 64;
// A sheet has at most this many cells; style rules place each cell's part of its sheet.
const kSheetCells = 160;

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

  // The load found count faces: the options beyond them go.
  endLoad(count) {
    for (const option of this.options.splice(count)) option.remove();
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
    for (let i = 0; i < Math.min(count, kSheetCells); ++i) {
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
    }
    if (!markup) return;
    this.element.insertAdjacentHTML('beforeend', markup);
    for (let face = this.options.length; face < first + count; ++face)
      this.options[face] = this.element.children[face];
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
    const perRow = Math.max(1, Math.round(this.element.clientWidth / this.options[0].offsetWidth));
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
