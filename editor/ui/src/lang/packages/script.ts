// JavaScript and TypeScript with JSX, without the package's automatic closing of tags.
import { LanguageSupport } from '@codemirror/language';
import { jsxLanguage, tsxLanguage } from '@codemirror/lang-javascript';

export const javascript = () => new LanguageSupport(jsxLanguage);
export const typescript = () => new LanguageSupport(tsxLanguage);
