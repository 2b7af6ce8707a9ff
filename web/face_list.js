// The faces as the window lists them: 64 x 64 thumbnails on black, each with its number, in a
// list named "Faces" whose options are named "Face N". Click or the arrow keys, Home and End
// select; the list keeps the focus and names the selected option as its active descendant.
// The thumbnails come in sheets, one bitmap for many faces, each option showing its cell.
const kSide = 64;

export class FaceList {
  constructor(element, onSelect) {
    this.element = element;
    this.onSelect = onSelect;
    this.options = [];
    this.sheets = [];
    this.selected = -1;
    element.addEventListener('click', (event) => {
      const option = event.target.closest('[role="option"]');
      if (option) this.select(Number(option.dataset.face));
    });
    element.addEventListener('keydown', (event) => this.onKey(event));
  }

  clear() {
    this.element.replaceChildren();
    this.element.removeAttribute('aria-activedescendant');
    this.options = [];
    this.selected = -1;
    for (const url of this.sheets) URL.revokeObjectURL(url);
    this.sheets = [];
  }

  get count() {
    return this.options.length;
  }

  // Shows a sheet of thumbnails: faces first to first + count - 1, columns cells to a row of the
  // bitmap. Options the list does not have yet are made.
  putThumbnails({ first, count, columns, bitmap }) {
    const url = URL.createObjectURL(new Blob([bitmap], { type: 'image/bmp' }));
    this.sheets.push(url);
    const made = document.createDocumentFragment();
    for (let i = 0; i < count; ++i) {
      const face = first + i;
      let option = this.options[face];
      if (!option) {
        option = makeOption(face);
        this.options[face] = option;
        made.appendChild(option);
      }
      const thumbnail = option.firstChild.style;
      thumbnail.backgroundImage = `url("${url}")`;
      thumbnail.backgroundPosition = `${-(i % columns) * kSide}px ${-Math.floor(i / columns) * kSide}px`;
    }
    this.element.appendChild(made);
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

function makeOption(face) {
  const option = document.createElement('div');
  option.id = `face-${face}`;
  option.setAttribute('role', 'option');
  option.setAttribute('aria-selected', 'false');
  option.setAttribute('aria-label', `Face ${face}`);
  option.dataset.face = String(face);
  const thumbnail = document.createElement('span');
  thumbnail.className = 'thumbnail';
  const number = document.createElement('span');
  number.className = 'face-number';
  number.setAttribute('aria-hidden', 'true');
  number.textContent = String(face);
  option.append(thumbnail, number);
  return option;
}
